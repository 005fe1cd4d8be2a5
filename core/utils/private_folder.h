#ifndef BRIXO_CORE_UTILS_PRIVATE_FOLDER_H_
#define BRIXO_CORE_UTILS_PRIVATE_FOLDER_H_

#include <cstdio>
#include <optional>
#include <string>

namespace brixo {

// Why a folder of the user's data was not taken.
struct FolderRefusal {
  enum class Reason { kOwnedByOther, kLinkToOther, kUnusable };
  Reason reason = Reason::kUnusable;
  // The folder the user has to look at.
  std::string folder;
  // The system's text, for kUnusable.
  std::string detail;
};

// The folders holding the user's data, cache and settings are the user's
// alone: what they hold may tell the team, its members and its messages.
class PrivateFolder {
 public:
  // Makes `path` a folder only the user can enter (0700), with its missing
  // parents. One found wider is narrowed with all it holds (folders 0700,
  // files 0600): an older layout or another program made it with the usual
  // umask. Refused before anything is written in it when the folder, or the
  // one holding it, belongs to another user or is a link to another user's
  // place.
  static std::optional<FolderRefusal> Claim(const std::string& path);
  // fopen(path, "wb") of a file only the user can read (0600), one found
  // wider included; null, with errno, on failure.
  static std::FILE* CreateFile(const std::string& path);
};

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_PRIVATE_FOLDER_H_
