#ifndef BRIXO_APP_CHAT_CHAT_VIEW_CONTROLLER_H_
#define BRIXO_APP_CHAT_CHAT_VIEW_CONTROLLER_H_

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/chat/ChatViewControllerDelegate.h"
#include "app/kit/ViewController/ViewController.h"
#include "app/kit/WeakDelegate.h"

class QLabel;

// The conversation pane, for now a plain label naming the open
// conversation; it records what the list and the main view ask of it.
class ChatViewController : public ViewController {
  Q_OBJECT

 public:
  ChatViewController();
  ~ChatViewController() override;

  // Reports go to `owner` while it lives.
  template <typename Owner>
  void setDelegate(Owner* owner) {
    delegate_.set(owner);
  }
  ChatViewControllerDelegate* delegate() const { return delegate_.get(); }

  // shouldChangeChannel:channelID:
  void shouldChangeChannel(int channelType, const QString& channelID);
  // resetData:channelID:
  void resetData(int channelType, const QString& channelID);
  // resetData:channelID:chatInput:
  void resetData(int channelType, const QString& channelID,
                 const std::optional<QString>& chatInput);

  // What the user's leave and star end in.
  void reportLeave(const QString& channelID);
  void reportStar(bool starred, int channelType, const QString& channelID);

  // Every call above but the reports, as "name type id[ input]".
  const QStringList& calls() const { return calls_; }
  QString shownText() const { return shownText_; }

 protected:
  void setupUi(QWidget* root) override;

 private:
  void show(int channelType, const QString& channelID);

  QPointer<QLabel> label_;
  QString shownText_;
  WeakDelegate<ChatViewControllerDelegate> delegate_;
  QStringList calls_;
};

#endif  // BRIXO_APP_CHAT_CHAT_VIEW_CONTROLLER_H_
