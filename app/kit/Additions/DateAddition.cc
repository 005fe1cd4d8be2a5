#include "app/kit/Additions/DateAddition.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace bxk {

namespace {

// Qt has no medium date style; this is the medium style's shape.
const QString kMediumDate = QStringLiteral("MMM d, yyyy");

// The milliseconds a QDateTime holds, less two days so that the local time
// of either end is still a time in every zone.
constexpr double kLargestSeconds =
    static_cast<double>(std::numeric_limits<qint64>::max() / 1000 - 2 * 86400);

std::optional<QDate> localDay(double secondsSince1970) {
  if (std::isnan(secondsSince1970)) return std::nullopt;
  return dateTimeFromSeconds(secondsSince1970).date();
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

QDateTime dateTimeFromSeconds(double secondsSince1970) {
  const double seconds = std::isnan(secondsSince1970)
                             ? 0.0
                             : std::clamp(secondsSince1970, -kLargestSeconds, kLargestSeconds);
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(seconds * 1000.0)),
                                        Qt::LocalTime);
}

bool isSameDay(double dateTime, double otherDateTime) {
  const std::optional<QDate> day = localDay(dateTime);
  return day && day == localDay(otherDateTime);
}

}  // namespace bxk
