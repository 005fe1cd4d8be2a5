#include "app/kit/Additions/ButtonAddition.h"

#include <QAbstractButton>
#include <QPalette>

namespace bxk {

void setTextColor(QAbstractButton& button, const QColor& color) {
  QPalette palette = button.palette();
  palette.setColor(QPalette::ButtonText, color);
  button.setPalette(palette);
}

}  // namespace bxk
