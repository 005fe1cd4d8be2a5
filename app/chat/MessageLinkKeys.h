#ifndef BRIXO_APP_CHAT_MESSAGE_LINK_KEYS_H_
#define BRIXO_APP_CHAT_MESSAGE_LINK_KEYS_H_

#include <QObject>
#include <QPointer>
#include <vector>

class BXKAttributedLabel;
class BXKTableView;

// The links of the message the message list's keyboard is on, by keyboard:
// Tab (or Right) goes to its next link before it leaves the list, Shift+Tab
// (or Left) back to the one before and then to the message itself; Return
// or Enter opens the link as a click on it does. The list keeps the
// keyboard: the link is framed and told to assistive technology as the
// focused one. Lives as the table's child.
class MessageLinkKeys : public QObject {
  Q_OBJECT

 public:
  explicit MessageLinkKeys(BXKTableView& table);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Stop {
    QPointer<BXKAttributedLabel> label;
    int link;
  };
  // The links of the current row, in the order they read.
  std::vector<Stop> stops() const;
  bool keyPressed(int key, Qt::KeyboardModifiers modifiers);
  // Moves to stop `at` of the current row; -1 is the row itself.
  void moveTo(int at, const std::vector<Stop>& stops);
  // Takes the frame off the link the keyboard was on.
  void leave();

  BXKTableView& table_;
  int row_ = -1;
  int at_ = -1;
  QPointer<BXKAttributedLabel> marked_;
};

#endif  // BRIXO_APP_CHAT_MESSAGE_LINK_KEYS_H_
