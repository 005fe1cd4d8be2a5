#ifndef BRIXO_APP_CHANNELS_AVATAR_INITIALS_H_
#define BRIXO_APP_CHANNELS_AVATAR_INITIALS_H_

#include <QPixmap>
#include <QSize>
#include <QString>

class BXCUser;

// What a member's avatar shows while no picture has come, and for a member
// without one or whose picture fails to load: the initial of the name on a
// colour of the member's own, never a blank box.
class AvatarInitials {
 public:
  // The first character of `displayName` that starts with a letter or a
  // digit, in capitals, with at most three of its marks (a name may pile
  // any number on one letter); else the user name's; else nothing. Only the
  // part of a name a line draws (bxk::drawnPart) is searched: the cost is
  // the same for a name of any length.
  static QString initialOf(const QString& displayName, const QString& name);
  // Drawn at `side` device-independent pixels for a screen of `scale`.
  static QPixmap picture(const BXCUser& user, QSize side, double scale);
};

#endif  // BRIXO_APP_CHANNELS_AVATAR_INITIALS_H_
