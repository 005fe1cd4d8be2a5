/*
 * Counts arriving messages and speaks them together once a single-shot timer runs out, each
 * arrival starting it afresh.
 */
#include "app/chat/ChatArrivalAnnouncement.h"

#include <QAccessible>
#include <QWidget>
#include <utility>

#include "app/kit/Views/BXKAnnouncementView.h"

ChatArrivalAnnouncement::ChatArrivalAnnouncement(QWidget& host, NewestRowText newestRowText,
                                                 std::chrono::milliseconds quiet)
    : view_(new BXKAnnouncementView(&host)), newestRowText_(std::move(newestRowText)) {
  view_->lower();
  quiet_.setSingleShot(true);
  quiet_.setInterval(quiet);
  // The view is the connection's context, so no timeout is delivered once the host has deleted it.
  QObject::connect(&quiet_, &QTimer::timeout, view_, [this] { tell(); });
}

BXKAnnouncementView* ChatArrivalAnnouncement::view() const { return view_; }

// Without a screen reader nothing is counted: the announcement would go unheard.
void ChatArrivalAnnouncement::messageArrived() {
  if (!QAccessible::isActive()) return;
  ++arrived_;
  quiet_.start();
}

void ChatArrivalAnnouncement::reset() {
  arrived_ = 0;
  quiet_.stop();
}

void ChatArrivalAnnouncement::tell() {
  if (arrived_ == 0 || !view_) return;
  const std::optional<QString> newest = newestRowText_();
  // The row is not made yet: the count is kept and the question asked again after another quiet
  // interval.
  if (!newest) {
    quiet_.start();
    return;
  }
  // Zeroed before the empty check, so a newest row with nothing to speak drops its burst rather
  // than adding it to the next.
  const int arrived = std::exchange(arrived_, 0);
  if (newest->isEmpty()) return;
  view_->announce(arrived == 1 ? *newest
                               : qtTrId("S_ACCESSIBLE_NEW_MESSAGES").arg(arrived) +
                                     QStringLiteral(", ") + *newest);
}
