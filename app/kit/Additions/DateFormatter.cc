/*
 * Converts each time to local time before formatting it with the locale and pattern fixed at
 * construction.
 */
#include "app/kit/Additions/DateFormatter.h"

#include <utility>

namespace bxk {

DateFormatter::DateFormatter(QLocale locale, QString pattern)
    : locale_(std::move(locale)), pattern_(std::move(pattern)) {}

QString DateFormatter::stringFromDate(const QDateTime& date) const {
  return locale_.toString(date.toLocalTime(), pattern_);
}

}  // namespace bxk
