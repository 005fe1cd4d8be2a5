/*
 * Gives the build number as text, which tests can replace, and compares it with a version code.
 */
#include "app/shell/BundleVersion.h"

#include <QRegularExpression>

#include "app/kit/Constants.h"

namespace {

QString& overridden() {
  static QString text;
  return text;
}

}  // namespace

// Only a null override falls back to clientVersion(); an empty but non-null one is kept and then
// counts as older.
QString BundleVersion::text() { return overridden().isNull() ? clientVersion() : overridden(); }

void BundleVersion::setTextForTesting(const QString& text) { overridden() = text; }

bool BundleVersion::isOlderThan(int64_t versionCode) {
  static const QRegularExpression wholeNumber(QStringLiteral("^[0-9]+$"));
  const QString version = text();
  // toLongLong alone would accept "-5"; the pattern refuses it, and "1.2" too. Digits too many for
  // 64 bits pass the pattern but fail to parse, and also count as older.
  if (!wholeNumber.match(version).hasMatch()) return true;
  bool parsed = false;
  const qlonglong number = version.toLongLong(&parsed, 10);
  return !parsed || number < versionCode;
}
