#ifndef BRIXO_APP_KIT_ADDITIONS_DATE_ADDITION_H_
#define BRIXO_APP_KIT_ADDITIONS_DATE_ADDITION_H_

#include <QDateTime>

#include "app/kit/Additions/DateFormatter.h"

// The shared date formats of the screens, each made once on first use (from
// any thread) with the default locale of that moment.
namespace bxk {

// "HH:mm".
const DateFormatter& hourMinFormatter();
// The date alone with the month's name: "Dec 14, 2026".
const DateFormatter& shortDateFormatter();
// The date as above, a space and the locale's short time.
const DateFormatter& longDateFormatter();

// A time in seconds since 1970 in the local time zone; beyond the some 292
// million years either way that the type holds, its nearest end; NaN is 1970.
QDateTime dateTimeFromSeconds(double secondsSince1970);

// True when both times (seconds since 1970) fall on one calendar day in the
// local time zone, as dateTimeFromSeconds gives them; NaN has no day.
bool isSameDay(double dateTime, double otherDateTime);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_ADDITIONS_DATE_ADDITION_H_
