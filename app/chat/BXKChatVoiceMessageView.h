#ifndef BRIXO_APP_CHAT_BXK_CHAT_VOICE_MESSAGE_VIEW_H_
#define BRIXO_APP_CHAT_BXK_CHAT_VOICE_MESSAGE_VIEW_H_

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "app/chat/BXKChatVoiceMessageViewDelegate.h"
#include "app/chat/BXKImageView.h"
#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/Views/BXKButton.h"

// posted with no object: every voice bubble stops its speaker.
extern const QString kBXKChatVoiceMessageViewStopAnimating;

// A voice message's bubble: as wide as the message is long, an animated
// speaker while it plays, the length in seconds beside it. It only animates
// and reports; the chat view plays the file.
class BXKChatVoiceMessageView : public QWidget {
  Q_OBJECT

 public:
  // The view's own width before a row places it.
  static constexpr int kDefaultWidth = 300;

  // initWithDuration:voiceFilePath:status:isMe: (the status is not used).
  // Bubble and length text stay within `maxWidth`: a longer message draws
  // the widest bubble that fits, and the text still gives its length.
  BXKChatVoiceMessageView(double duration, const QString& voiceFilePath, bool isMe,
                          int maxWidth = kDefaultWidth, QWidget* parent = nullptr);
  ~BXKChatVoiceMessageView() override;

  // The width the length asks for, whatever room there is.
  static double bubbleWidthForDuration(double duration);

  double voiceMessageDuration() const { return voiceMessageDuration_; }
  const QString& voiceFilePath() const { return voiceFilePath_; }
  bool isAnimating() const { return isAnimating_; }
  // Shows a playing or idle speaker without telling anyone: for a bubble
  // made again while its message plays.
  void setAnimating(bool animating);
  BXKButton* voiceButton() const { return voiceButton_; }
  BXKImageView* speakerImageView() const { return speakerImageView_; }
  QLabel* durationLabel() const { return durationLabel_; }

  void setDelegate(std::weak_ptr<BXKChatVoiceMessageViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

 private:
  void voiceButtonDidClick();
  void stopAnimating();

  double voiceMessageDuration_;
  QString voiceFilePath_;
  QPointer<BXKButton> voiceButton_;
  QPointer<BXKImageView> speakerImageView_;
  QPointer<QLabel> durationLabel_;
  bool isAnimating_ = false;
  std::weak_ptr<BXKChatVoiceMessageViewDelegate> delegate_;
  ScreenNotificationCenter::Token stopToken_;
};

#endif  // BRIXO_APP_CHAT_BXK_CHAT_VOICE_MESSAGE_VIEW_H_
