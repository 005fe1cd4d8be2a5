#ifndef BRIXO_APP_SESSIONS_SESSION_GROUP_CELL_VIEW_H_
#define BRIXO_APP_SESSIONS_SESSION_GROUP_CELL_VIEW_H_

#include "app/sessions/SessionChannelCellView.h"

// A private group's row: the channel row that reports type 2, so its close
// button shows.
class SessionGroupCellView : public SessionChannelCellView {
  Q_OBJECT

 public:
  explicit SessionGroupCellView(QWidget* parent = nullptr);

  QLabel* nameLabel() const { return sessionNameLabel(); }
  void setNameLabel(QLabel* label) { setSessionNameLabel(label); }

 protected:
  BXCChannelType rowSessionType() const override;
};

#endif  // BRIXO_APP_SESSIONS_SESSION_GROUP_CELL_VIEW_H_
