#ifndef BRIXO_APP_FILES_FILE_AVATAR_H_
#define BRIXO_APP_FILES_FILE_AVATAR_H_

#include <memory>

class BXCUser;
class QLabel;

// A user's 40 x 40 avatar with rounded corners, fetched into a label that
// may be gone by the time it arrives.
class FileAvatar {
 public:
  static constexpr int kSide = 40;

  static void loadInto(QLabel* label, const std::shared_ptr<BXCUser>& user);
};

#endif  // BRIXO_APP_FILES_FILE_AVATAR_H_
