/*
 * Adjusts existing buttons in place, changing one button's title colour or the titles of a whole
 * subtree.
 */
#include "app/kit/Additions/ButtonAddition.h"

#include <QAbstractButton>
#include <QPalette>
#include <QWidget>

#include "app/kit/Additions/StringAddition.h"

namespace bxk {

void setTextColor(QAbstractButton& button, const QColor& color) {
  // Starting from the button's own palette keeps its other colours.
  QPalette palette = button.palette();
  palette.setColor(QPalette::ButtonText, color);
  button.setPalette(palette);
}

void showTitlesLiterally(QWidget& root) {
  for (QAbstractButton* const button : root.findChildren<QAbstractButton*>()) {
    button->setText(literalTitle(button->text()));
  }
}

}  // namespace bxk
