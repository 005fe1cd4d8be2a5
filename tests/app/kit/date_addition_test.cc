#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <QLocale>
#include <QTimeZone>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/Additions/DateAddition.h"

namespace {

// Sets TZ to a POSIX rule for the length of a test; no zone database needed.
class TimeZone {
 public:
  explicit TimeZone(const char* rule) {
    if (const char* previous = getenv("TZ")) previous_ = previous;
    setenv("TZ", rule, 1);
    tzset();
  }
  ~TimeZone() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

struct Zone {
  const char* rule;
  int hoursEastOfUtc;
};

// POSIX counts hours west of UTC: "AAA+5" is five hours behind it.
const std::vector<Zone> kZones = {{"AAA+5", -5}, {"BBB-9", 9}, {"UTC0", 0}};

// Seconds since 1970 of a wall-clock time in a zone `hoursEastOfUtc` ahead.
double LocalSeconds(const Zone& zone, int day, int hour, int minute) {
  const QDateTime utc(QDate(2026, 3, day), QTime(hour, minute), QTimeZone::utc());
  return static_cast<double>(utc.toSecsSinceEpoch() - zone.hoursEastOfUtc * 3600);
}

TEST(DateAdditionTest, SameDayIsTheLocalCalendarDay) {
  for (const Zone& zone : kZones) {
    const TimeZone local(zone.rule);
    EXPECT_FALSE(bxk::isSameDay(LocalSeconds(zone, 1, 23, 59), LocalSeconds(zone, 2, 0, 1)))
        << zone.rule;
    EXPECT_TRUE(bxk::isSameDay(LocalSeconds(zone, 1, 0, 0), LocalSeconds(zone, 1, 23, 59)))
        << zone.rule;
    EXPECT_TRUE(bxk::isSameDay(LocalSeconds(zone, 1, 23, 59) + 59.999, LocalSeconds(zone, 1, 0, 0)))
        << zone.rule << ": the last fraction of a second is still that day";
    EXPECT_FALSE(bxk::isSameDay(LocalSeconds(zone, 1, 0, 0) - 0.001, LocalSeconds(zone, 1, 0, 0)))
        << zone.rule << ": a millisecond before midnight is the day before";
  }
}

TEST(DateAdditionTest, TimesWithoutADayAreNeverTheSameDay) {
  const double nan = std::nan("");
  const double huge = 1e300;
  EXPECT_FALSE(bxk::isSameDay(nan, nan));
  EXPECT_FALSE(bxk::isSameDay(huge, huge));
  EXPECT_FALSE(bxk::isSameDay(0, -huge));
}

TEST(DateAdditionTest, FormattersWriteTheLocalTimeOfTheMoment) {
  const QDateTime utc(QDate(2026, 3, 1), QTime(20, 30, 56), QTimeZone::utc());
  const QLocale locale;
  struct Case {
    const char* rule;
    QDate date;
    const char* hourMin;
  };
  const std::vector<Case> cases = {
      {"BBB-9", QDate(2026, 3, 2), "05:30"},
      {"AAA+5", QDate(2026, 3, 1), "15:30"},
  };
  for (const Case& c : cases) {
    const TimeZone zone(c.rule);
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
