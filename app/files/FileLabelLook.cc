/*
 * Writes the colour into the label's own style sheet; null is skipped.
 */
#include "app/files/FileLabelLook.h"

#include <QLabel>

void FileLabelLook::setTextColor(QLabel* label, const QColor& color) {
  if (label) label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
}
