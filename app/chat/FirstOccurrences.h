#ifndef BRIXO_APP_CHAT_FIRST_OCCURRENCES_H_
#define BRIXO_APP_CHAT_FIRST_OCCURRENCES_H_

#include <QString>
#include <QStringView>
#include <cstdint>
#include <unordered_map>
#include <vector>

// Where each of many patterns first occurs in one text, found in a single
// pass over the text (Aho-Corasick): the cost grows with the text and the
// patterns' total length, never with their product, so a text with
// thousands of markup results stays cheap.
class FirstOccurrences {
 public:
  // Empty patterns are never found.
  explicit FirstOccurrences(const std::vector<QString>& patterns);

  // The start of each pattern's first occurrence in `text`, -1 when none.
  std::vector<qsizetype> in(QStringView text) const;

 private:
  struct Node {
    int parent = -1;
    char16_t unit = 0;
    int depth = 0;
    // The longest proper suffix that is also a prefix of some pattern.
    int fail = 0;
    // The nearest proper suffix that ends a pattern.
    int output = -1;
    // The pattern ending here; equal patterns share their first one's node.
    int pattern = -1;
  };

  int childOf(int node, char16_t unit) const;
  void add(int pattern, QStringView text);
  void link();

  std::vector<Node> nodes_;
  // Child of (node, unit), keyed by node << 16 | unit.
  std::unordered_map<uint64_t, int> edges_;
  std::vector<qsizetype> lengths_;
  // The first pattern equal to each one (itself when none came before).
  std::vector<int> sameAs_;
};

#endif  // BRIXO_APP_CHAT_FIRST_OCCURRENCES_H_
