/*
 * Turns what the core recorded about local files into localized texts for the user. Set-aside
 * notices and folder refusals are returned to the caller, while write failures are pushed: a
 * listener posts to the main queue, and the posted task takes the failure and calls the handler.
 */
#include "cocoa/BXCLocalFiles.h"

#include <utility>

#include "cocoa/BXCTypes.h"
#include "core/sql/local_database.h"
#include "core/sql/local_file_notices.h"
#include "core/sql/local_write_failures.h"
#include "core/utils/file_utils.h"
#include "core/utils/main_queue.h"
#include "core/utils/private_folder.h"

std::vector<std::string> BXCLocalFiles::takeSetAsideNotices() {
  std::vector<std::string> notices;
  for (const brixo::SetAsideFile& file : brixo::LocalFileNotices::Take()) {
    notices.push_back(
        BXCFormatLocalizedString("S_LOCAL_FILE_SET_ASIDE", {file.path, file.set_aside_path}));
  }
  return notices;
}

std::string BXCLocalFiles::dataFolder() {
  return brixo::FileUtils::SharedFileUtils()->PreferredDocumentPath();
}

std::optional<std::string> BXCLocalFiles::claimFolder(const std::string& path) {
  using Reason = brixo::FolderRefusal::Reason;
  const std::optional<brixo::FolderRefusal> refusal = brixo::PrivateFolder::Claim(path);
  if (!refusal) return std::nullopt;
  // This key stays in place for a refusal with neither of the two reasons below.
  const char* key = "S_LOCAL_DATA_WRITE_FAILED";
  if (refusal->reason == Reason::kOwnedByOther) key = "S_LOCAL_DATA_OTHER_OWNER";
  if (refusal->reason == Reason::kLinkToOther) key = "S_LOCAL_DATA_LINK_TO_OTHER";
  return BXCFormatLocalizedString(key, {refusal->folder, refusal->detail});
}

void BXCLocalFiles::setWriteFailureHandler(FailureHandler handler) {
  if (!handler) return brixo::LocalWriteFailures::SetListener(nullptr);
  brixo::LocalWriteFailures::SetListener([handler = std::move(handler)] {
    // The handler is copied into each posted task, since the listener may be called more than
    // once.
    brixo::MainQueue::Post([handler] {
      // An earlier task may already have taken the failure, in which case nothing is reported.
      if (const auto failure = brixo::LocalWriteFailures::Take()) {
        handler(BXCLocalFileFailureText(*failure, "S_LOCAL_DATA_WRITE_FAILED"));
      }
    });
  });
}

std::string BXCLocalFileFailureText(const brixo::LocalFileFailure& failure, const char* otherKey) {
  using Reason = brixo::LocalFileFailure::Reason;
  const char* key = otherKey;
  // The reason holds a single value, so at most one of these tests replaces the caller's key.
  if (failure.reason == Reason::kReadOnly) key = "S_LOCAL_DATA_READ_ONLY";
  if (failure.reason == Reason::kNoPermission) key = "S_LOCAL_DATA_NO_PERMISSION";
  if (failure.reason == Reason::kDiskFull) key = "S_LOCAL_DATA_DISK_FULL";
  return BXCFormatLocalizedString(key, {failure.folder, failure.detail});
}
