#ifndef BRIXO_APP_KIT_CONSTANTS_H_
#define BRIXO_APP_KIT_CONSTANTS_H_

#include <QColor>
#include <QString>
#include <QUrl>

// App-wide constants. Each is made once, on first use; a colour is one
// object for the whole process.

// Handed to the sign-in front. The client version is the project's version,
// a whole number the new-version check compares with the service's newest.
const QString& clientVersion();
const QString& appChannelName();

// Layer corner radii in points (one point is one pixel).
double largeCornerRadius();
double smallCornerRadius();
double mediumCornerRadius();

// Avatars are fetched at twice their size in points.
constexpr double kAvatarScale = 2;

// The service's public web pages, on its web domain (the `service_domain`
// setting, as the team pages).
const QUrl& findTeamURL();
const QUrl& signupURL();

const QColor& sidebarBackgroundColor();
const QColor& sessionTitleColor();
const QColor& sessionReadTitleColor();
const QColor& teamInfoSplitLineColor();
const QColor& chatToolbarBackgroundColor();
const QColor& splitLineColor();
const QColor& joinListSplitLineColor();
const QColor& accentColor();
const QColor& disabledButtonColor();
const QColor& fileTitleColor();
const QColor& fileUserNameColor();
const QColor& fileDateColor();

// Names of the app-wide notifications; their only payload is the object.
const QString& statusItemClickNotification();
const QString& dockIconDidClickNotification();
const QString& appDidBecomeActiveNotification();
const QString& appDidResignActiveNotification();
const QString& sessionJoinChannelButtonDidClickNotification();
const QString& channelDidCreateNotification();
const QString& channelDidJoinNotification();
const QString& sessionJoinGroupButtonDidClickNotification();
const QString& groupDidCreateNotification();
const QString& groupDidJoinNotification();
const QString& openDMButtonDidClickNotification();
const QString& dmDidOpenNotification();
const QString& channelInviteButtonDidClickNotification();

#endif  // BRIXO_APP_KIT_CONSTANTS_H_
