/*
 * Holds the values behind the app-wide getters: sign-in strings, corner radii, web addresses,
 * colours and notification names. Two macros stamp out the plain colours and the notification
 * names, one getter per row, and are undefined after their tables. Apart from the radii, the
 * getters return references to objects that live until static destruction, so a caller may keep
 * the reference while the app runs. The web addresses depend on the service settings, which must
 * be in place before their first use.
 */
#include "app/kit/Constants.h"

#include <string>

#include "cocoa/Utils/BXCRuntime.h"

namespace {

// Function-local statics give the once-guard: the first reader from any
// thread makes the value, everyone gets the same object.
QColor opaque(unsigned rgb) {
  // Red is the highest of the three bytes: 0x51BCB6 gives 0x51 = 81, 0xBC = 188 and 0xB6 = 182.
  // Bits above the low 24 are masked off, so an alpha byte passed here has no effect.
  return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QUrl webPage(const char* path) {
  // Nothing is put between domain and path, so `path` must bring its own leading slash.
  const std::string domain = BXCCurrentServiceSettings().service_domain;
  return QUrl(QStringLiteral("https://") + QString::fromStdString(domain) + QLatin1String(path));
}

}  // namespace

const QString& clientVersion() {
  // QStringLiteral takes only a string literal, so the build has to define BRIXO_VERSION with its
  // quotes.
  static const QString value = QStringLiteral(BRIXO_VERSION);
  return value;
}

const QString& appChannelName() {
  static const QString value = QStringLiteral("APPSTORE");
  return value;
}

double largeCornerRadius() { return 5.0; }
double smallCornerRadius() { return 2.0; }
double mediumCornerRadius() { return 3.0; }

const QUrl& findTeamURL() {
  // The first call fixes the address; a change of the domain setting after that does not show here
  // until the program restarts.
  static const QUrl value = webPage("/find");
  return value;
}

const QUrl& signupURL() {
  static const QUrl value = webPage("/signup");
  return value;
}

// The static sits inside the generated function, so each row gets an object of its own even where
// two rows share a value, as 0x2D3E50 does.
#define BXK_COLOR(name, rgb)                 \
  const QColor& name() {                     \
    static const QColor value = opaque(rgb); \
    return value;                            \
  }

BXK_COLOR(sidebarBackgroundColor, 0xECEFF4)
BXK_COLOR(sessionTitleColor, 0x2D3E50)
BXK_COLOR(sessionReadTitleColor, 0x90969E)
BXK_COLOR(splitLineColor, 0xECEFF4)
BXK_COLOR(joinListSplitLineColor, 0xEFEFEF)
BXK_COLOR(accentColor, 0x51BCB6)
BXK_COLOR(disabledButtonColor, 0xE9EBEC)
BXK_COLOR(fileTitleColor, 0x2D3E50)
BXK_COLOR(fileUserNameColor, 0x8D9CAB)
BXK_COLOR(fileDateColor, 0xBCC6D6)
#undef BXK_COLOR

const QColor& chatToolbarBackgroundColor() {
  static const QColor value(Qt::white);
  return value;
}

// The split line under the team info is the sidebar's own colour object.
const QColor& teamInfoSplitLineColor() { return sidebarBackgroundColor(); }

// `text` must be a literal, as it is pasted into QStringLiteral. The compiler does not notice two
// rows with the same text, and their names would then compare equal, so keep the texts distinct.
#define BXK_NOTIFICATION(name, text)                   \
  const QString& name() {                              \
    static const QString value = QStringLiteral(text); \
    return value;                                      \
  }

BXK_NOTIFICATION(statusItemClickNotification, "notification.statusitem.click")
BXK_NOTIFICATION(dockIconDidClickNotification, "notification.dock_icon_did_click")
BXK_NOTIFICATION(appDidBecomeActiveNotification, "notification.app_did_become_active")
BXK_NOTIFICATION(appDidResignActiveNotification, "notification.app_did_resign_active")
BXK_NOTIFICATION(sessionJoinChannelButtonDidClickNotification,
                 "notification.session_join_channel_button_did_click")
BXK_NOTIFICATION(channelDidCreateNotification, "notification.channel_did_create")
BXK_NOTIFICATION(channelDidJoinNotification, "notification.channel_did_join")
BXK_NOTIFICATION(sessionJoinGroupButtonDidClickNotification,
                 "notification.session_join_group_button_did_click")
BXK_NOTIFICATION(groupDidCreateNotification, "notification.group_did_create")
BXK_NOTIFICATION(groupDidJoinNotification, "notification.group_did_join")
BXK_NOTIFICATION(openDMButtonDidClickNotification, "notification.open_dm_button_did_click")
BXK_NOTIFICATION(dmDidOpenNotification, "notification.dm_did_open")
BXK_NOTIFICATION(channelInviteButtonDidClickNotification,
                 "notification.channel_invite_button_did_click")
#undef BXK_NOTIFICATION
