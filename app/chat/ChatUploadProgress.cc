/*
 * Mirrors a progress bar's text in a label beside it. The label takes the text over from the bar,
 * follows value changes through a signal and follows shows and hides through an event filter on
 * the bar. showWaiting finds the mirror as a direct child of the bar, so attach must have run on
 * that bar before its label can follow a change of format.
 */
#include "app/chat/ChatUploadProgress.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QSizePolicy>

namespace {

void keepRoomWhenHidden(QWidget& widget) {
  QSizePolicy policy = widget.sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  widget.setSizePolicy(policy);
}

}  // namespace

void ChatUploadProgress::attach(QProgressBar& bar, QLabel& percentage) {
  new ChatUploadProgress(bar, percentage);  // a child of the bar
}

void ChatUploadProgress::showWaiting(QProgressBar& bar, int waiting) {
  // QProgressBar puts the percentage in place of "%p".
  bar.setFormat(waiting > 0 ? qtTrId("S_UPLOAD_PROGRESS_WAITING").arg(waiting)
                            : QStringLiteral("%p%"));
  // A new format sends no valueChanged, so the label is refreshed by hand.
  const auto* const progress =
      bar.findChild<ChatUploadProgress*>(QString(), Qt::FindDirectChildrenOnly);
  if (progress && progress->percentage_) progress->percentage_->setText(bar.text());
}

ChatUploadProgress::ChatUploadProgress(QProgressBar& bar, QLabel& percentage)
    : QObject(&bar), bar_(&bar), percentage_(&percentage) {
  bar.setTextVisible(false);
  keepRoomWhenHidden(bar);
  keepRoomWhenHidden(percentage);
  percentage.setTextFormat(Qt::PlainText);
  // As tall with no text as with one: the input above keeps its height.
  percentage.setFixedHeight(percentage.fontMetrics().height());
  percentage.setText(bar.text());
  // Asks whether the bar would show along with its parent, so the label starts right even before
  // the window is shown.
  percentage.setVisible(bar.isVisibleTo(bar.parentWidget()));
  QObject::connect(&bar, &QProgressBar::valueChanged, this, [this] {
    if (bar_ && percentage_) percentage_->setText(bar_->text());
  });
  bar.installEventFilter(this);
}

bool ChatUploadProgress::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == bar_.data() && percentage_ && (type == QEvent::Show || type == QEvent::Hide)) {
    percentage_->setVisible(type == QEvent::Show);
  }
  return QObject::eventFilter(watched, event);
}
