#include "app/kit/Views/LabelTruncation.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <algorithm>

LabelTruncation::LabelTruncation(QLabel& label) : QObject(&label) {}

void LabelTruncation::install(QLabel& label) {
  label.installEventFilter(new LabelTruncation(label));
  label.setMinimumWidth(std::max(label.minimumWidth(), 1));
}

QString LabelTruncation::shownText(const QLabel& label) {
  if (label.wordWrap() || label.textFormat() == Qt::RichText) return label.text();
  return label.fontMetrics().elidedText(label.text(), Qt::ElideRight,
                                        label.contentsRect().width() - 2 * label.margin());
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
  return true;
}
