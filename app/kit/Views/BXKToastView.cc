/*
 * Shows a short message over a host widget, fades it and deletes it once hidden. Showing makes the
 * toast a child of the host and watches the host's resizes to keep its place; hiding, at once or
 * after a delay, ends in remove(), which runs its work a single time. Fades drive one opacity
 * effect shared by showing and hiding, and a new fade replaces the running one.
 */
#include "app/kit/Views/BXKToastView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "app/kit/Animation.h"
#include "app/kit/Constants.h"
#include "app/kit/Views/BXKLabel.h"

namespace {

constexpr double kToastCornerRadius = 5;
// A day is far beyond any toast; it keeps the timer's milliseconds in range.
constexpr double kLongestDelaySeconds = 24 * 60 * 60;

// The toast is the label's parent and owns it; the caller only borrows the pointer.
BXKLabel* makeLabel(QWidget* toast) {
  auto label = std::make_unique<BXKLabel>(toast);
  label->setAlignment(Qt::AlignCenter);
  QFont font = label->font();
  font.setPixelSize(14);
  label->setFont(font);
  label->setGeometry(toast->rect());
  return label.release();
}

QGraphicsOpacityEffect* makeOpacityEffect(QWidget* toast) {
  auto effect = std::make_unique<QGraphicsOpacityEffect>();
  effect->setOpacity(0);
  // The widget takes ownership of the effect, which starts at 0 so that a toast is invisible until
  // shown.
  toast->setGraphicsEffect(effect.get());
  return effect.release();
}

}  // namespace

BXKToastView::BXKToastView(QWidget* parent) : QWidget(parent), messageTextColor_(Qt::white) {
  // The size comes first because the label copies the toast's rectangle when it is made.
  setFixedSize(kWidth, kHeight);
  label_ = makeLabel(this);
  opacityEffect_ = makeOpacityEffect(this);
  setMessageTextColor(messageTextColor_);
}

BXKToastView::BXKToastView(const QString& messageText, QWidget* parent) : BXKToastView(parent) {
  setMessageText(messageText);
}

QRectF BXKToastView::toastFrameCocoa(const QSizeF& hostSize, BXKToastViewPosition position) {
  const double x = (hostSize.width() - kWidth) / 2;
  // The y here grows upwards: top gets all the free height and bottom gets 0. placeInHost turns
  // these round, so top ends at widget y 0 and bottom at y equal to room.
  const double room = hostSize.height() - kHeight;
  switch (position) {
    case BXKToastViewPosition::top:
      return {x, room, kWidth, kHeight};
    case BXKToastViewPosition::center:
      return {x, room / 2, kWidth, kHeight};
    case BXKToastViewPosition::bottom:
      break;
  }
  return {x, 0, kWidth, kHeight};
}

// The toast deletes itself after hiding, so the result is a guarded pointer that then becomes
// null.
QPointer<BXKToastView> BXKToastView::showToast(const QString& text, QWidget& host,
                                               BXKToastViewPosition position, bool animated,
                                               double delaySeconds) {
  auto toast = std::make_unique<BXKToastView>(text);
  toast->showInView(host, position, true);
  toast->hideAfterDelay(delaySeconds, animated);
  return toast.release();  // the host owns it now
}

void BXKToastView::setMessageText(const QString& text) {
  messageText_ = text;
  label_->setText(text);
}

void BXKToastView::setMessageTextColor(const QColor& color) {
  messageTextColor_ = color;
  QPalette palette = label_->palette();
  palette.setColor(QPalette::WindowText, color);
  label_->setPalette(palette);
}

QColor BXKToastView::backgroundColor() const {
  return backgroundColor_.value_or(QColor(Qt::transparent));
}

void BXKToastView::setBackgroundColor(const QColor& color) {
  backgroundColor_ = color;
  update();
}

void BXKToastView::showInView(QWidget& host, BXKToastViewPosition position, bool animated) {
  // Moving to another host must end the watch on the old one, or its events would still arrive
  // here.
  if (QWidget* const previous = parentWidget()) previous->removeEventFilter(this);
  position_ = position;
  setParent(&host);
  host.installEventFilter(this);
  placeInHost();
  // Changing a widget's parent hides it, so it has to be shown again, after it has been placed.
  show();
  raise();
  if (animated) {
    fadeTo(1);
  } else {
    // The effect starts at 0, so without this an unanimated toast would stay invisible.
    opacityEffect_->setOpacity(1);
  }
}

void BXKToastView::hideWithAnimated(bool animated) { hideUsingAnimation(animated); }

void BXKToastView::hideAfterDelay(double delaySeconds, bool animated) {
  // Zero, negative and NaN delays all fail the comparison and become 0; 1.5 seconds becomes 1500
  // ms.
  const double seconds = delaySeconds > 0 ? std::min(delaySeconds, kLongestDelaySeconds) : 0;
  const std::chrono::milliseconds delay(std::llround(seconds * 1000));
  // The toast is the timer's context, so nothing fires once it has been destroyed.
  QTimer::singleShot(delay, this, [this, animated] { hideUsingAnimation(animated); });
}

double BXKToastView::opacity() const { return opacityEffect_->opacity(); }

void BXKToastView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // With no colour set, the accent colour is painted, though backgroundColor() reports
  // transparent.
  painter.setBrush(backgroundColor_.value_or(accentColor()));
  painter.drawRoundedRect(QRectF(rect()), kToastCornerRadius, kToastCornerRadius);
}

// The toast keeps its size and its place relative to the host's edges.
bool BXKToastView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) placeInHost();
  return QWidget::eventFilter(watched, event);
}

void BXKToastView::placeInHost() {
  const QWidget* const host = parentWidget();
  if (host == nullptr) return;
  const QRectF frame = toastFrameCocoa(QSizeF(host->size()), position_);
  // The frame counts y from the host's bottom edge, widgets from its top.
  move(qRound(frame.x()), qRound(host->height() - kHeight - frame.y()));
}

void BXKToastView::hideUsingAnimation(bool animated) {
  // A delayed hide can still fire between remove() and the deferred deletion.
  if (removed_) return;
  if (animated) {
    fadeTo(0);
  } else {
    remove();
  }
}

void BXKToastView::fadeTo(double opacity) {
  // An animation stopped before its end does not emit finished, so a fade-out overtaken by a new
  // showing does not remove the toast.
  if (fade_) fade_->stop();
  auto fade = std::make_unique<QPropertyAnimation>(opacityEffect_, "opacity", this);
  fade->setDuration(Animation::defaultDurationMs());
  // No start value is set, so the fade runs from the present opacity and a half-shown toast does
  // not jump.
  fade->setEndValue(opacity);
  if (opacity <= 0) connect(fade.get(), &QPropertyAnimation::finished, this, &BXKToastView::remove);
  fade_ = fade.release();
  fade_->start(QAbstractAnimation::DeleteWhenStopped);
}

void BXKToastView::remove() {
  if (removed_) return;
  removed_ = true;
  if (fade_) fade_->stop();
  hide();
  // Deletion is deferred because this can run inside the finished signal of an animation that the
  // toast owns.
  deleteLater();
}
