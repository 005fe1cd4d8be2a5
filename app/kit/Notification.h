#ifndef BRIXO_APP_KIT_NOTIFICATION_H_
#define BRIXO_APP_KIT_NOTIFICATION_H_

#include <QString>
#include <QVariant>
#include <QVariantMap>

// One app-wide event as its observers receive it.
struct Notification {
  QString name;
  QVariant object;
  QVariantMap userInfo;
};

#endif  // BRIXO_APP_KIT_NOTIFICATION_H_
