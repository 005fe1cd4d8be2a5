#ifndef BRIXO_APP_CHANNELS_MEMBER_AVATAR_H_
#define BRIXO_APP_CHANNELS_MEMBER_AVATAR_H_

#include <QUrl>
#include <optional>

#include "cocoa/BXCTypes.h"

class BXCUser;
class QLabel;

// A member's avatar in a row of the member screens, through the kit loader.
class MemberAvatar {
 public:
  // The picture's address for a view of `size` at `scale`; none without an
  // avatar or when the address does not parse.
  static std::optional<QUrl> urlOf(const BXCUser& user, BXCSize size, double scale);

  // Shows the member's initial in `avatarView` at once, then loads the
  // picture into it when there is an address; the initial stays when there
  // is none, when the picture fails, or for a view gone by the time the
  // picture arrives.
  static void load(const BXCUser& user, BXCSize size, double scale, QLabel* avatarView);
};

#endif  // BRIXO_APP_CHANNELS_MEMBER_AVATAR_H_
