#ifndef BRIXO_APP_SESSIONS_SESSION_UNREAD_BADGE_H_
#define BRIXO_APP_SESSIONS_SESSION_UNREAD_BADGE_H_

#include <QLabel>
#include <QPointer>
#include <cstdint>

// The unread pill of a conversation row: a label over a red background,
// both outlets of the row's prototype.
class SessionUnreadBadge {
 public:
  QLabel* label() const { return label_; }
  void setLabel(QLabel* label);
  QWidget* background() const { return background_; }
  void setBackground(QWidget* background);

  // Decimal, no grouping or cap; 0 hides both.
  void setCount(uint64_t count);
  // White text on the 0xFF6C60 pill; also on every change of outlet.
  void applyLook();

 private:
  QPointer<QLabel> label_;
  QPointer<QWidget> background_;
};

#endif  // BRIXO_APP_SESSIONS_SESSION_UNREAD_BADGE_H_
