#ifndef BRIXO_TESTS_APP_SUPPORT_WHEEL_EVENT_H_
#define BRIXO_TESTS_APP_SUPPORT_WHEEL_EVENT_H_

#include <QAbstractScrollArea>

namespace brixo::test {

// A wheel step: `pixels` set for a trackpad or smooth mouse, left out for a
// notched wheel; positive moves the content down.
void wheel(QAbstractScrollArea& area, int pixels, int notches,
           Qt::ScrollPhase phase = Qt::NoScrollPhase);

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_WHEEL_EVENT_H_
