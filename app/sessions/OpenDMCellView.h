#ifndef BRIXO_APP_SESSIONS_OPEN_DM_CELL_VIEW_H_
#define BRIXO_APP_SESSIONS_OPEN_DM_CELL_VIEW_H_

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <memory>

#include "app/kit/Views/BXKTableRowView.h"

// A member row of the direct-message picker: avatar, display name,
// "@" user name and a Messages button that announces the row.
class OpenDMCellView : public BXKTableRowView {
  Q_OBJECT

 public:
  explicit OpenDMCellView(QWidget* parent = nullptr);

  // A row from its Designer prototype "open_dm_cell".
  static std::unique_ptr<OpenDMCellView> make();

  const QString& userID() const { return userID_; }
  void setUserID(const QString& userID) { userID_ = userID; }
  QLabel* avatarImageView() const { return avatarImageView_; }
  QLabel* displayNameLabel() const { return displayNameLabel_; }
  QLabel* usernameLabel() const { return usernameLabel_; }
  QPushButton* messageButton() const { return messageButton_; }

  // Posts "notification.open_dm_button_did_click" with this row.
  void _messgesButtonDidClick();

 private:
  QString userID_;
  QPointer<QLabel> avatarImageView_;
  QPointer<QLabel> displayNameLabel_;
  QPointer<QLabel> usernameLabel_;
  QPointer<QPushButton> messageButton_;
};

#endif  // BRIXO_APP_SESSIONS_OPEN_DM_CELL_VIEW_H_
