#ifndef BRIXO_APP_SESSIONS_SESSION_ROW_LOOK_H_
#define BRIXO_APP_SESSIONS_SESSION_ROW_LOOK_H_

#include <QColor>

class QLabel;
class QWidget;

// Colours the list's rows force on the widgets of their prototypes. Each
// accepts a missing outlet and changes nothing when the colour holds already,
// so rows can call them at every paint.
namespace session_row_look {

void setTextColor(QLabel* label, const QColor& color);
// A filled pill: corners of half the widget's height.
void setPillColor(QWidget* view, const QColor& color);
void setFillColor(QWidget* view, const QColor& color);
// Clips the widget to a rectangle with corners of `radius`.
void setCornerRadius(QWidget* view, double radius);

}  // namespace session_row_look

#endif  // BRIXO_APP_SESSIONS_SESSION_ROW_LOOK_H_
