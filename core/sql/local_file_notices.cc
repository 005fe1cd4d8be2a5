/*
 * Keeps set-aside files in one mutex-guarded, process-wide list that LocalDatabase::SetAside
 * fills.
 */
#include "core/sql/local_file_notices.h"

#include <mutex>
#include <utility>

namespace brixo {
namespace {

struct Pending {
  std::mutex mutex;
  std::vector<SetAsideFile> files;
};

Pending& PendingNotices() {
  static Pending pending;
  return pending;
}

}  // namespace

void LocalFileNotices::Add(SetAsideFile file) {
  std::lock_guard lock(PendingNotices().mutex);
  PendingNotices().files.push_back(std::move(file));
}

std::vector<SetAsideFile> LocalFileNotices::Take() {
  std::lock_guard lock(PendingNotices().mutex);
  // Emptying the list under the same lock keeps a file from being handed out twice.
  return std::exchange(PendingNotices().files, {});
}

}  // namespace brixo
