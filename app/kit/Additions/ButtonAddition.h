#ifndef BRIXO_APP_KIT_ADDITIONS_BUTTON_ADDITION_H_
#define BRIXO_APP_KIT_ADDITIONS_BUTTON_ADDITION_H_

#include <QColor>

class QAbstractButton;
class QWidget;

namespace bxk {

// Draws the whole title in `color`; its font and alignment stay.
void setTextColor(QAbstractButton& button, const QColor& color);

// The buttons inside `root` show their titles (as a form file gave them)
// literally: an "&" stays an "&" instead of marking a mnemonic.
void showTitlesLiterally(QWidget& root);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_ADDITIONS_BUTTON_ADDITION_H_
