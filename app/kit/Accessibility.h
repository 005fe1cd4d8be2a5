#ifndef BRIXO_APP_KIT_ACCESSIBILITY_H_
#define BRIXO_APP_KIT_ACCESSIBILITY_H_

#include <QAccessible>

class QAbstractButton;
class QString;
class QWidget;

namespace bxk {

// Gives the kit's painted widgets (tables and their rows, decorative views)
// and the application's root their accessibility interfaces. Once is
// enough; later calls do nothing. Run before the first window shows.
void installAccessibleFactory();

// Frames the keyboard's focus on the flat buttons, which the style draws
// without one. Once is enough; later calls do nothing.
void showKeyboardFocus();

// The first control inside `view` that Tab reaches; null when none.
QWidget* firstTabControl(QWidget& view);

// An interface that factories of the screens add for their own classes.
void addAccessibleFactory(QAccessible::InterfaceFactory factory);

// `control`'s tooltip, which is its accessible name too.
void setToolTip(QWidget& control, const QString& text);

// Leaves `view` out of what assistive technology reads: it only decorates.
void setDecorative(QWidget& view);

// Reads `view`, a panel or sheet inside a window, as a dialog named by its
// window title (or its accessible name, where it has one). Call before the
// view is first read.
void setDialog(QWidget& view);

// Reads `segment` as one choice of a bar of choices: a tab, selected while
// it is the chosen one of its bar (the segments of its parent). Call before
// the segment is first read.
void setSegment(QAbstractButton& segment);

// Makes `chosen` the chosen segment of its bar, and says so to assistive
// technology.
void chooseSegment(QAbstractButton& chosen);

bool isChosenSegment(const QAbstractButton& segment);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_ACCESSIBILITY_H_
