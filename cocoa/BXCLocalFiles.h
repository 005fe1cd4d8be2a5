#ifndef BRIXO_COCOA_BXC_LOCAL_FILES_H_
#define BRIXO_COCOA_BXC_LOCAL_FILES_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brixo {
struct LocalFileFailure;
}

// What became of the local data files the user must hear about.
class BXCLocalFiles {
 public:
  using FailureHandler = std::function<void(const std::string& text)>;

  // One text per damaged file that was set aside (renamed beside itself and
  // kept) since the last call, naming both paths; each file is told once.
  static std::vector<std::string> takeSetAsideNotices();

  // The folder of the user's data ($XDG_DATA_HOME/Brixo).
  static std::string dataFolder();
  // Makes `path` a folder of the user's alone (0700), narrowing one found
  // wider with all it holds; the text that refuses it, naming it, when it
  // belongs to another user or is a link to another user's place.
  static std::optional<std::string> claimFolder(const std::string& path);

  // `handler` hears on the main thread, once per folder, that a write of the
  // local data failed (a full disk, an I/O error), in words naming the
  // folder and the cause; empty for none.
  static void setWriteFailureHandler(FailureHandler handler);
};

// The user's words for why the data could not be kept in its folder;
// `otherKey` names the text of a cause the user cannot act on.
std::string BXCLocalFileFailureText(const brixo::LocalFileFailure& failure, const char* otherKey);

#endif  // BRIXO_COCOA_BXC_LOCAL_FILES_H_
