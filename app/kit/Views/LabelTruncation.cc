/*
 * Draws a label's text elided when it does not fit. An event filter on the label asks shownText at
 * each paint what fits and draws in the label's place only when that differs from the full text,
 * which itself stays unchanged.
 */
#include "app/kit/Views/LabelTruncation.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "app/kit/Additions/StringAddition.h"

LabelTruncation::LabelTruncation(QLabel& label) : QObject(&label) {}

void LabelTruncation::install(QLabel& label) {
  label.installEventFilter(new LabelTruncation(label));
  // An explicit minimum overrides the size hint that would keep layouts from going narrower; 0
  // would count as unset, hence 1.
  label.setMinimumWidth(std::max(label.minimumWidth(), 1));
}

QString LabelTruncation::shownText(const QLabel& label) {
  // Returned whole, so the filter leaves wrapped and rich text to the label's own painting.
  if (label.wordWrap() || label.textFormat() == Qt::RichText) return label.text();
  const int width = label.contentsRect().width() - 2 * label.margin();
  // Elision shapes all it is given: only what the line can hold, with the
  // ellipsis kept when that part happens to fit.
  const bxk::DrawnName part =
      bxk::fittingPart(label.text(), QFontMetricsF(label.font(), &label), width);
  const QString text = part.cut ? part.text + QChar(0x2026) : part.text;
  return label.fontMetrics().elidedText(text, Qt::ElideRight, width);
}

bool LabelTruncation::eventFilter(QObject* watched, QEvent* event) {
  auto* const label = qobject_cast<QLabel*>(watched);
  if (!label || event->type() != QEvent::Paint) return false;
  const QString shown = shownText(*label);
  if (shown == label->text()) return false;
  QPainter painter(label);
  const QRect area = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                    -label->margin(), -label->margin());
  label->style()->drawItemText(&painter, area, static_cast<int>(label->alignment()),
                               label->palette(), label->isEnabled(), shown,
                               label->foregroundRole());
  // Stops the event; otherwise the label would paint its full text over this.
  return true;
}
