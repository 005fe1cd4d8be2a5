#ifndef BRIXO_APP_KIT_ADDITIONS_DATE_ADDITION_H_
#define BRIXO_APP_KIT_ADDITIONS_DATE_ADDITION_H_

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

// True when both times (seconds since 1970) fall on one calendar day in the
// local time zone.
bool isSameDay(double dateTime, double otherDateTime);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_ADDITIONS_DATE_ADDITION_H_
