#ifndef BRIXO_APP_CHAT_MENTION_MAP_H_
#define BRIXO_APP_CHAT_MENTION_MAP_H_

#include <QString>
#include <utility>
#include <vector>

// The mentions picked for the next message: "@" and a display name, each
// with the member's mention token, put in place of the name at the send.
class MentionMap {
 public:
  // A second pick of the same name replaces its token.
  void add(const QString& displayName, const QString& token);
  void clear() { entries_.clear(); }
  bool isEmpty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  QString tokenFor(const QString& key) const;

  // Every occurrence of each key, in any letter case, becomes its token;
  // longer keys go first, so "@Anna" is not taken for "@Ann" and an "a".
  QString apply(const QString& text) const;

 private:
  std::vector<std::pair<QString, QString>> entries_;
};

#endif  // BRIXO_APP_CHAT_MENTION_MAP_H_
