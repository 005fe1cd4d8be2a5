/*
 * Builds the log category once, so BRIXO_APP_LOG is read at first use.
 */
#include "app/kit/AppLog.h"

#include <QtGlobal>

const QLoggingCategory& appLog() {
  static const QLoggingCategory category(
      "brixo.app",
      qEnvironmentVariable("BRIXO_APP_LOG") == QLatin1String("1") ? QtDebugMsg : QtWarningMsg);
  return category;
}
