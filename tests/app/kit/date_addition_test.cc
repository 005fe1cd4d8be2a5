/*
 * Checks the date helpers against the local time zone, which each test switches through several
 * POSIX rules. Moments are built in UTC and shifted by the zone's offset, so the expected day or
 * time does not come from the helpers under test. The cases cover midnight, times too large for a
 * date, NaN and the text of the formatters.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QTimeZone>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/Additions/DateAddition.h"
#include "tests/app/support/local_time_zone.h"

namespace {

using brixo::test::LocalTimeZone;

struct Zone {
  const char* rule;
  int hoursEastOfUtc;
};

// POSIX counts hours west of UTC: "AAA+5" is five hours behind it.
const std::vector<Zone> kZones = {
    {"AAA+5", -5}, {"BBB-9", 9}, {"UTC0", 0}, {"CCC-14", 14}, {"DDD+12", -12}};

// Seconds since 1970 of a wall-clock time in a zone `hoursEastOfUtc` ahead.
double LocalSeconds(const Zone& zone, int day, int hour, int minute) {
  // The wall-clock time is first read as if it were UTC, then the offset is taken off: 00:01 on 2
  // March in a zone nine hours east is 15:01 UTC on 1 March.
  const QDateTime utc(QDate(2026, 3, day), QTime(hour, minute), QTimeZone::utc());
  return static_cast<double>(utc.toSecsSinceEpoch() - zone.hoursEastOfUtc * 3600);
}

TEST(DateAdditionTest, SameDayIsTheLocalCalendarDay) {
  for (const Zone& zone : kZones) {
    const LocalTimeZone local(zone.rule);
    EXPECT_FALSE(bxk::isSameDay(LocalSeconds(zone, 1, 23, 59), LocalSeconds(zone, 2, 0, 1)))
        << zone.rule;
    EXPECT_TRUE(bxk::isSameDay(LocalSeconds(zone, 1, 0, 0), LocalSeconds(zone, 1, 23, 59)))
        << zone.rule;
    // Seconds carry fractions, and a day runs up to but not including the next midnight:
    // 23:59:59.999 still belongs to it.
    EXPECT_TRUE(bxk::isSameDay(LocalSeconds(zone, 1, 23, 59) + 59.999, LocalSeconds(zone, 1, 0, 0)))
        << zone.rule << ": the last fraction of a second is still that day";
    EXPECT_FALSE(bxk::isSameDay(LocalSeconds(zone, 1, 0, 0) - 0.001, LocalSeconds(zone, 1, 0, 0)))
        << zone.rule << ": a millisecond before midnight is the day before";
  }
}

// Times beyond what a date holds show as its first or last moment, in every
// zone; only NaN has no day.
TEST(DateAdditionTest, TimesBeyondTheCalendarFallOnItsEnds) {
  const double nan = std::nan("");
  // As a double this literal rounds up to 2^63, one more than an int64 can hold, so it has to be
  // clamped and cannot simply be cast.
  const double int64Max = 9223372036854775807.0;
  EXPECT_FALSE(bxk::isSameDay(nan, nan));
  for (const Zone& zone : kZones) {
    const LocalTimeZone local(zone.rule);
    // 1e16 seconds would fit an int64, but the 1e19 milliseconds they make would not, as the limit
    // is about 9.22e18. That many milliseconds is some 292 million years, hence the year bounds
    // below.
    for (const double huge : {1e300, int64Max, 1e16}) {
      EXPECT_TRUE(bxk::isSameDay(huge, std::numeric_limits<double>::infinity())) << huge;
      EXPECT_TRUE(bxk::isSameDay(-huge, -std::numeric_limits<double>::infinity())) << huge;
      EXPECT_FALSE(bxk::isSameDay(huge, -huge)) << huge;
    }
    const QDateTime last = bxk::dateTimeFromSeconds(int64Max);
    const QDateTime first = bxk::dateTimeFromSeconds(-int64Max);
    EXPECT_TRUE(last.isValid() && first.isValid()) << zone.rule;
    EXPECT_GT(last.date().year(), 292000000) << zone.rule;
    EXPECT_LT(first.date().year(), -292000000) << zone.rule;
    EXPECT_FALSE(bxk::shortDateFormatter().stringFromDate(last).isEmpty()) << zone.rule;
    // NaN converts to the 1970 epoch here, although isSameDay finds NaN on no day, not even its
    // own.
    EXPECT_EQ(bxk::dateTimeFromSeconds(nan), bxk::dateTimeFromSeconds(0)) << zone.rule;
  }
}

TEST(DateAdditionTest, FormattersWriteTheLocalTimeOfTheMoment) {
  const QDateTime utc(QDate(2026, 3, 1), QTime(20, 30, 56), QTimeZone::utc());
  const QLocale locale;
  struct Case {
    const char* rule;
    QDate date;
    const char* hourMin;
  };
  // 20:30 UTC is 05:30 on the next day nine hours east, but 15:30 on the same day five hours west,
  // so both the date and the time must follow the zone.
  const std::vector<Case> cases = {
      {"BBB-9", QDate(2026, 3, 2), "05:30"},
      {"AAA+5", QDate(2026, 3, 1), "15:30"},
  };
  for (const Case& c : cases) {
    const LocalTimeZone zone(c.rule);
    EXPECT_EQ(bxk::hourMinFormatter().stringFromDate(utc), QLatin1String(c.hourMin)) << c.rule;
    const QString shortDate = bxk::shortDateFormatter().stringFromDate(utc);
    EXPECT_EQ(shortDate, locale.toString(c.date, QStringLiteral("MMM d, yyyy"))) << c.rule;
    EXPECT_FALSE(shortDate.contains(':')) << "the short date has no time part";
    const QString longDate = bxk::longDateFormatter().stringFromDate(utc);
    EXPECT_EQ(longDate, shortDate + ' ' + QLatin1String(c.hourMin))
        << c.rule << ": the short time style has no seconds";
  }
}

}  // namespace
