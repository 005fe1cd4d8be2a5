#ifndef BRIXO_APP_KIT_ADDITIONS_BUTTON_ADDITION_H_
#define BRIXO_APP_KIT_ADDITIONS_BUTTON_ADDITION_H_

#include <QColor>

class QAbstractButton;

namespace bxk {

// Draws the whole title in `color`; its font and alignment stay.
void setTextColor(QAbstractButton& button, const QColor& color);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_ADDITIONS_BUTTON_ADDITION_H_
