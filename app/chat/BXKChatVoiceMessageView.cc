#include "app/chat/BXKChatVoiceMessageView.h"

#include <QGuiApplication>
#include <cmath>

#include "app/chat/BXKImageView.h"
#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/Additions/ImageAddition.h"
#include "app/kit/BXKImage.h"
#include "app/kit/Views/BXKButton.h"

const QString kBXKChatVoiceMessageViewStopAnimating =
    QStringLiteral("BXKChatVoiceMessageViewStopAnimating");

namespace {

constexpr int kBubbleHeight = 44;
constexpr double kSpeakerSeconds = 1.2;
constexpr QRgb kDurationColor = 0x999999;

QPixmap bubbleImage(const QString& name, int width) {
  return bxk::stretchableImageByCenterPointWithSize(BXKImage::named(name),
                                                    QSize(width, kBubbleHeight));
}

std::vector<QImage> speakerFrames(const QString& side) {
  std::vector<QImage> frames;
  for (int frame = 1; frame <= 3; ++frame) {
    frames.push_back(
        BXKImage::named(QStringLiteral("chat_speaker_%1_%2").arg(side).arg(frame)).toImage());
  }
  return frames;
}

}  // namespace

BXKChatVoiceMessageView::BXKChatVoiceMessageView(double duration, const QString& voiceFilePath,
                                                 bool isMe, QWidget* parent)
    : QWidget(parent), voiceMessageDuration_(duration), voiceFilePath_(voiceFilePath) {
  setGeometry(0, 0, 300, kBubbleHeight);
  const int width = bubbleWidthForDuration(duration);
  const QString side = isMe ? QStringLiteral("me") : QStringLiteral("others");

  auto* const button = new BXKButton(this);
  button->setGeometry(0, 0, width, kBubbleHeight);
  button->setImage(bubbleImage(QStringLiteral("chat_bubble_") + side, width),
                   BXKControlStateNormal);
  button->setImage(bubbleImage(QStringLiteral("chat_bubble_%1_p").arg(side), width),
                   BXKControlStateHighlighted);
  button->addTarget([this] { voiceButtonDidClick(); });
  voiceButton_ = button;

  auto* const speaker = new BXKImageView(button);
  speaker->setGeometry(18, 13, 18, 18);
  speaker->setAttribute(Qt::WA_TransparentForMouseEvents);
  speaker->setAnimationImages(speakerFrames(side));
  speaker->setAnimationDuration(kSpeakerSeconds);
  speaker->setImage(speaker->animationImages().back());
  speakerImageView_ = speaker;

  auto* const label = new QLabel(this);
  label->setTextFormat(Qt::PlainText);
  label->setText(QString::number(duration) + QStringLiteral("''"));
  label->setGeometry(width + 8, 18, duration < 10 ? 30 : 38, 30);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont font = QGuiApplication::font();
  font.setPixelSize(15);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, bxk::colorWithHexRGB(kDurationColor));
  label->setPalette(palette);
  durationLabel_ = label;

  stopToken_ = NotificationCenter::defaultCenter().addObserver(
      kBXKChatVoiceMessageViewStopAnimating, [this](const Notification&) { stopAnimating(); });
}

BXKChatVoiceMessageView::~BXKChatVoiceMessageView() = default;

int BXKChatVoiceMessageView::bubbleWidthForDuration(double duration) {
  if (duration <= 10) return static_cast<int>(std::lround(6 * duration + 60));
  const auto tens = static_cast<int>(std::trunc(duration)) / 10;
  return 8 * tens + 160;
}

void BXKChatVoiceMessageView::voiceButtonDidClick() {
  const auto delegate = delegate_.lock();
  if (isAnimating_) {
    speakerImageView_->stopAnimating();
    isAnimating_ = false;
    if (delegate) delegate->chatVoiceMessageViewShouldStopPlaying(*this);
    return;
  }
  NotificationCenter::defaultCenter().post(kBXKChatVoiceMessageViewStopAnimating);
  speakerImageView_->startAnimating();
  isAnimating_ = true;
  if (delegate) delegate->chatVoiceMessageViewShouldPlayVoice(*this, voiceFilePath_);
}

void BXKChatVoiceMessageView::stopAnimating() {
  if (!isAnimating_) return;
  speakerImageView_->stopAnimating();
  isAnimating_ = false;
}
