#ifndef BRIXO_APP_KIT_APP_LOG_H_
#define BRIXO_APP_KIT_APP_LOG_H_

#include <QLoggingCategory>

// The app's developer lines, category "brixo.app": warnings always show;
// info and debug lines only with BRIXO_APP_LOG=1 (or a QT_LOGGING_RULES
// rule such as "brixo.app.info=true"), since some come once per message.
// Use as qCInfo(appLog, ...).
const QLoggingCategory& appLog();

#endif  // BRIXO_APP_KIT_APP_LOG_H_
