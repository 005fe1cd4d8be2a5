#ifndef BRIXO_APP_CHANNELS_JOIN_CELL_VIEW_H_
#define BRIXO_APP_CHANNELS_JOIN_CELL_VIEW_H_

#include <QString>
#include <memory>

#include "app/kit/Views/BXKTableRowView.h"

class QLabel;
class QPushButton;

namespace Ui {
class JoinCellView;
}

// A row of a join list: the conversation's name, who created it and when,
// and a Join button. A click is only announced; the list does the work.
class JoinCellView : public BXKTableRowView {
  Q_OBJECT

 public:
  struct Kind {
    const char* joinTitleKey;
    // Posted with the row itself as the object.
    const QString& (*clickNotification)();
  };

  JoinCellView(const Kind& kind, QWidget* parent);
  ~JoinCellView() override;

  // The id of the conversation shown.
  const QString& conversationID() const { return conversationID_; }
  void setConversationID(const QString& conversationID) { conversationID_ = conversationID; }

  QLabel* nameLabel() const;
  QLabel* createdInfoLabel() const;
  QWidget* splitLine() const;
  QPushButton* joinButton() const;

  void joinButtonDidClick();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyLook();

  const Kind kind_;
  std::unique_ptr<Ui::JoinCellView> ui_;
  QString conversationID_;
};

#endif  // BRIXO_APP_CHANNELS_JOIN_CELL_VIEW_H_
