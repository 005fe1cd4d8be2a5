/*
 * Keeps two maps in step, uid to latest generation and generation to uid, so a uid has one entry
 * however often it is written.
 */
#include "core/user/member_journal.h"

#include <atomic>

namespace brixo {
namespace {

// 0 is no series: a reader that has read nothing reads every row.
uint64_t NextSeries() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

}  // namespace

MemberJournal::MemberJournal() : series_(NextSeries()) {}

void MemberJournal::Changed(const std::string& uid) {
  const uint64_t now = ++generation_;
  const auto [known, added] = generation_of_uid_.try_emplace(uid, now);
  if (!added) {
    // Without this the uid would be listed twice. Writing A, B, A as generations 1, 2, 3 leaves
    // 2:B and 3:A, so a reader at 1 gets B, A.
    uid_by_generation_.erase(known->second);
    known->second = now;
  }
  uid_by_generation_.emplace(now, uid);
}

void MemberJournal::ChangedAll() {
  whole_from_ = ++generation_;
  uid_by_generation_.clear();
  generation_of_uid_.clear();
}

std::optional<std::vector<std::string>> MemberJournal::ChangedSince(uint64_t series,
                                                                    uint64_t generation) const {
  // A reader exactly at whole_from_ has already seen the reset and gets a list.
  if (series != series_ || generation < whole_from_ || generation > generation_)
    return std::nullopt;
  std::vector<std::string> uids;
  for (auto entry = uid_by_generation_.upper_bound(generation); entry != uid_by_generation_.end();
       ++entry) {
    uids.push_back(entry->second);
  }
  return uids;
}

}  // namespace brixo
