#ifndef BRIXO_APP_CHAT_CHAT_TEXT_CELL_VIEW_H_
#define BRIXO_APP_CHAT_CHAT_TEXT_CELL_VIEW_H_

#include <QLabel>
#include <QPointer>
#include <memory>

#include "app/kit/Additions/StringAddition.h"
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

  // The sender line: the name label starts where the line starts and the
  // line ends a margin before the cell's end.
  BXKAttributedLabel* nameLabel() const { return nameLabel_; }
  void setNameLabel(BXKAttributedLabel* label);
  QLabel* timeLabel() const { return timeLabel_; }
  void setTimeLabel(QLabel* label) { timeLabel_ = label; }
  QLabel* avatarImageView() const { return avatarImageView_; }
  void setAvatarImageView(QLabel* view) { avatarImageView_ = view; }
  QWidget* contentView() const { return contentView_; }
  // The sender's name (as the server has it) and the message's time on the
  // sender line, in the order the cell's direction reads: the time always
  // whole after the name; the name cut to the width left for it, then
  // isolated and marked, so that a name of any script or length keeps the
  // line's order and its mark. Laid out again as the width changes.
  void showSenderLine(const QString& name, const QString& time);

  const std::shared_ptr<BXKChatData>& chatData() const { return chatData_; }
  // Takes the model's content view from whichever cell holds it; a model
  // without one leaves the cell's children as they are.
  void setChatData(std::shared_ptr<BXKChatData> chatData);
  void prepareForReuse() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void layOutSenderLine();
  // The name's text within `room` pixels, cut, isolated and marked.
  QString senderNameWithin(double room) const;
  void placeSenderLine(int nameWidth, int timeWidth, int gap);

  QPointer<BXKAttributedLabel> nameLabel_;
  QPointer<QLabel> timeLabel_;
  bxk::ShownNameParts senderName_;
  QString senderTime_;
  // Where the line starts, from the cell's left edge.
  int senderLineStart_ = 0;
  // The line's width it was laid out for; -1 before it shows.
  int senderLineWidth_ = -1;
  QPointer<QLabel> avatarImageView_;
  QPointer<QWidget> contentView_;
  std::shared_ptr<BXKChatData> chatData_;
};

#endif  // BRIXO_APP_CHAT_CHAT_TEXT_CELL_VIEW_H_
