#ifndef BRIXO_APP_SESSIONS_SESSION_CHANNEL_CELL_VIEW_H_
#define BRIXO_APP_SESSIONS_SESSION_CHANNEL_CELL_VIEW_H_

#include <QLabel>
#include <QPointer>

#include "app/sessions/SessionCellProtocol.h"
#include "app/sessions/SessionTableRowView.h"
#include "app/sessions/SessionUnreadBadge.h"

// A public channel's row: its name darkens while it has unread messages.
class SessionChannelCellView : public SessionTableRowView, public SessionCellProtocol {
  Q_OBJECT

 public:
  explicit SessionChannelCellView(QWidget* parent = nullptr);

  QLabel* sessionNameLabel() const { return sessionNameLabel_; }
  void setSessionNameLabel(QLabel* label) { sessionNameLabel_ = label; }
  SessionUnreadBadge& badge() { return badge_; }

  void setSelected(bool selected) override;
  void setNumUnread(uint64_t count) override;
  void setNumAllUnread(uint64_t count) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  BXCChannelType rowSessionType() const override;

 private:
  void setSessionNameLabelTextColor();

  bool hasUnreadMessage_ = false;
  QPointer<QLabel> sessionNameLabel_;
  SessionUnreadBadge badge_;
};

#endif  // BRIXO_APP_SESSIONS_SESSION_CHANNEL_CELL_VIEW_H_
