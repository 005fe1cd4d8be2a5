#ifndef BRIXO_APP_CHAT_CHAT_TEXT_CELL_VIEW_H_
#define BRIXO_APP_CHAT_CHAT_TEXT_CELL_VIEW_H_

#include <QLabel>
#include <QPointer>
#include <memory>

#include "app/kit/Views/BXKTableRowView.h"

class BXKAttributedLabel;
class BXKChatData;

// A message row: avatar and sender line from the prototype, and the row
// model's content view, borrowed while the cell shows that model.
class ChatTextCellView : public BXKTableRowView {
  Q_OBJECT

 public:
  explicit ChatTextCellView(QWidget* parent = nullptr);
  // Hands the borrowed content view back before the children go; the model
  // lets it go when no other cell took it.
  ~ChatTextCellView() override;

  BXKAttributedLabel* nameLabel() const { return nameLabel_; }
  void setNameLabel(BXKAttributedLabel* label) { nameLabel_ = label; }
  QLabel* avatarImageView() const { return avatarImageView_; }
  void setAvatarImageView(QLabel* view) { avatarImageView_ = view; }
  QWidget* contentView() const { return contentView_; }
  // The sender's shown name and the message's time on the name label: the
  // name cut to what the label's width draws (cut again as the width
  // changes), so that the label lays out a line, not the whole name.
  void showSenderLine(const QString& name, const QString& time);

  const std::shared_ptr<BXKChatData>& chatData() const { return chatData_; }
  // Takes the model's content view from whichever cell holds it; a model
  // without one leaves the cell's children as they are.
  void setChatData(std::shared_ptr<BXKChatData> chatData);
  void prepareForReuse();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layOutSenderLine();

  QPointer<BXKAttributedLabel> nameLabel_;
  QString senderName_;
  QString senderTime_;
  // The label's width the sender line was cut for; -1 before it shows.
  int senderLineWidth_ = -1;
  QPointer<QLabel> avatarImageView_;
  QPointer<QWidget> contentView_;
  std::shared_ptr<BXKChatData> chatData_;
};

#endif  // BRIXO_APP_CHAT_CHAT_TEXT_CELL_VIEW_H_
