#ifndef BRIXO_APP_SHELL_USER_ACTIVITY_H_
#define BRIXO_APP_SHELL_USER_ACTIVITY_H_

#include <QString>
#include <QVariantMap>

// A conversation offered by another device to continue here: its type and
// keys ("uid", "channel_type", "channel_id", "chat_input").
struct UserActivity {
  // The only type the app continues.
  static inline const QString kChatViewType = QStringLiteral("com.brixo.desktop.chat-view");

  QString type;
  QVariantMap userInfo;
};

#endif  // BRIXO_APP_SHELL_USER_ACTIVITY_H_
