#include "tests/app/support/accessibility_bus.h"

#include <QAccessible>
#include <QFile>
#include <QProcess>
#include <QString>

#include "support/time_scale.h"
#include "tests/app/support/app_test.h"

namespace brixo::test {

bool StartAccessibilityBus() {
  static const bool started = [] {
    const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    if (!QFile::exists(launcher)) return false;
    // As with a screen reader running: the bridge connects once the bus is there.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    qputenv("BRIXO_ATSPI_REPLY_WAIT_MS", QByteArray::number(Scaled(kAtspiReplyWait).count()));
    return QProcess::startDetached(launcher, {QStringLiteral("--launch-immediately")});
  }();
  return started && WaitFor([] { return QAccessible::isActive(); });
}

}  // namespace brixo::test
