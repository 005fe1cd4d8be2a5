#ifndef BRIXO_CORE_USER_MEMBER_JOURNAL_H_
#define BRIXO_CORE_USER_MEMBER_JOURNAL_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace brixo {

// Which members' rows were written since a generation, so that a reader
// holding the members as they stood then reads only those again, not the
// whole team. Kept in memory for one session's members table: each journal
// is a series of its own, numbered apart from every other of the process.
// Not locked: its owner calls it under the database lock it writes under.
class MemberJournal {
 public:
  MemberJournal();

  uint64_t series() const { return series_; }
  uint64_t generation() const { return generation_; }

  // The row of `uid` was written or deleted.
  void Changed(const std::string& uid);
  // Any row may have changed (all deleted): a reader reads every row again.
  void ChangedAll();

  // The uids written after `generation` of `series`, oldest first; none
  // when the reader has to read every row (another series, or a generation
  // before the last ChangedAll).
  std::optional<std::vector<std::string>> ChangedSince(uint64_t series, uint64_t generation) const;

 private:
  uint64_t series_;
  uint64_t generation_ = 0;
  // Readers before this generation read every row.
  uint64_t whole_from_ = 0;
  std::map<uint64_t, std::string> uid_by_generation_;
  std::unordered_map<std::string, uint64_t> generation_of_uid_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_USER_MEMBER_JOURNAL_H_
