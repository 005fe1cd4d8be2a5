#include "app/kit/Additions/DateAddition.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace bxk {

namespace {

// Qt has no medium date style; this is the medium style's shape.
const QString kMediumDate = QStringLiteral("MMM d, yyyy");

// Some three million years either way; beyond that (or NaN) a time has no day.
constexpr double kLargestSeconds = 1e14;

std::optional<QDate> localDay(double secondsSince1970) {
  if (!(std::abs(secondsSince1970) <= kLargestSeconds)) return std::nullopt;
  const double milliseconds = std::floor(secondsSince1970 * 1000.0);
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(milliseconds), Qt::LocalTime).date();
}

// Qt's short time format of some locales (C among them) shows seconds; the
// short time style never does.
QString shortTimeFormat(const QLocale& locale) {
  static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
  return locale.timeFormat(QLocale::ShortFormat).remove(seconds);
}

}  // namespace

const DateFormatter& hourMinFormatter() {
  static const DateFormatter formatter(QLocale(), QStringLiteral("HH:mm"));
  return formatter;
}

const DateFormatter& shortDateFormatter() {
  static const DateFormatter formatter(QLocale(), kMediumDate);
  return formatter;
}

const DateFormatter& longDateFormatter() {
  static const DateFormatter formatter = [] {
    const QLocale locale;
    return DateFormatter(locale, kMediumDate + ' ' + shortTimeFormat(locale));
  }();
  return formatter;
}

bool isSameDay(double dateTime, double otherDateTime) {
  const std::optional<QDate> day = localDay(dateTime);
  return day && day == localDay(otherDateTime);
}

}  // namespace bxk
