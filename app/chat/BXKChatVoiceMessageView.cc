/*
 * Builds a voice bubble from a message's length and switches its speaker between moving and idle.
 * The constructor clamps the length, derives the bubble's width from it, then places a button, a
 * speaker image inside that button and a length label beside it. A click changes the speaker and
 * the playing flag first and tells the weakly held delegate last. Starting a bubble also posts a
 * notification that each bubble observes, so the others fall idle.
 */
#include "app/chat/BXKChatVoiceMessageView.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "app/chat/BXKImageView.h"
#include "app/kit/Accessibility.h"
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
constexpr int kDurationFontSize = 15;
constexpr int kDurationDigits = 15;
constexpr int kLengthGap = 8;
// The longest length the label shows whole, about 68 years.
constexpr double kLongestDuration = 2147483647;

// A length no recording has (negative, not a number, 1e300 seconds) would
// leave the bubble no room beside its label.
double shownDuration(double duration) {
  // NaN is tested first because it compares false with both bounds, so std::clamp would hand it
  // back unchanged. A length of -5 becomes 0.
  return std::isnan(duration) ? 0 : std::clamp(duration, 0.0, kLongestDuration);
}

QString countOf(long long count, const char* one, const char* many) {
  return count == 1 ? qtTrId(one) : qtTrId(many).arg(count);
}

// "Voice message, 1 minute, 5 seconds": the length in words, to the second.
QString spokenLength(double duration) {
  // Rounding comes before the split, so 59.6 becomes 60 and is spoken as one minute, not as 60
  // seconds.
  const long long seconds = std::llround(duration);
  QStringList parts;
  if (seconds >= 60) {
    parts.append(countOf(seconds / 60, "S_ACCESSIBLE_ONE_MINUTE", "S_ACCESSIBLE_MINUTES"));
  }
  // Zero seconds are dropped after whole minutes, so 120 gives minutes alone. Below a minute they
  // are kept, so a length of 0 still has one part to speak.
  if (seconds < 60 || seconds % 60 != 0) {
    parts.append(countOf(seconds % 60, "S_ACCESSIBLE_ONE_SECOND", "S_ACCESSIBLE_SECONDS"));
  }
  return qtTrId("S_ACCESSIBLE_VOICE_MESSAGE").arg(parts.join(QStringLiteral(", ")));
}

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
                                                 bool isMe, int maxWidth, QWidget* parent)
    : QWidget(parent),
      voiceMessageDuration_(shownDuration(duration)),
      voiceFilePath_(voiceFilePath) {
  // The parameter takes the clamped value so that nothing below works with the raw length.
  duration = voiceMessageDuration_;
  setGeometry(0, 0, kDefaultWidth, kBubbleHeight);
  QFont font = QGuiApplication::font();
  font.setPixelSize(kDurationFontSize);
  // Whole seconds show without a fraction, however many there are.
  const QString length = QString::number(duration, 'g', kDurationDigits) + QStringLiteral("''");
  // Room for the whole seconds, however many digits they have.
  const QString wholeSeconds = QString::number(std::trunc(duration), 'f', 0) + QStringLiteral("''");
  const int lengthWidth =
      std::max(duration < 10 ? 30 : 38,
               static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(wholeSeconds))));
  // With the default 300 pixels and a 30 pixel label, 262 remain, and a five second bubble of 90
  // fits. The floor of 0 matters for a tiny maxWidth: std::clamp is undefined when its upper bound
  // lies below its lower one.
  const double room = std::max(0, maxWidth - kLengthGap - lengthWidth);
  const int width = static_cast<int>(std::clamp(bubbleWidthForDuration(duration), 0.0, room));
  const QString side = isMe ? QStringLiteral("me") : QStringLiteral("others");

  auto* const button = new BXKButton(this);
  button->setGeometry(0, 0, width, kBubbleHeight);
  button->setImage(bubbleImage(QStringLiteral("chat_bubble_") + side, width),
                   BXKControlStateNormal);
  button->setImage(bubbleImage(QStringLiteral("chat_bubble_%1_p").arg(side), width),
                   BXKControlStateHighlighted);
  button->addTarget([this] { voiceButtonDidClick(); });
  bxk::setToolTip(*button, qtTrId("S_TOOLTIP_PLAY"));
  voiceButton_ = button;

  auto* const speaker = new BXKImageView(button);
  speaker->setGeometry(18, 13, 18, 18);
  // The speaker lies on top of the button and handles mouse presses itself, so without this a
  // click on it would not reach the button.
  speaker->setAttribute(Qt::WA_TransparentForMouseEvents);
  speaker->setAnimationImages(speakerFrames(side));
  speaker->setAnimationDuration(kSpeakerSeconds);
  // The idle picture is the last frame, the same one the image view shows again when it stops.
  speaker->setImage(speaker->animationImages().back());
  speakerImageView_ = speaker;

  auto* const label = new QLabel(this);
  label->setTextFormat(Qt::PlainText);
  label->setText(length);
  label->setAccessibleName(spokenLength(duration));
  label->setGeometry(width + kLengthGap, 18, lengthWidth, 30);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, bxk::colorWithHexRGB(kDurationColor));
  label->setPalette(palette);
  durationLabel_ = label;

  // The callback captures this and must not run once the view is gone; the token is a member and
  // so lasts as long as the view.
  stopToken_ = ScreenNotificationCenter::defaultCenter().addObserver(
      kBXKChatVoiceMessageViewStopAnimating, [this](const Notification&) { stopAnimating(); });
}

BXKChatVoiceMessageView::~BXKChatVoiceMessageView() = default;

double BXKChatVoiceMessageView::bubbleWidthForDuration(double duration) {
  // Up to ten seconds each second adds 6 pixels to 60, so 5 gives 90 and 10 gives 120. Beyond that
  // the width grows by 8 for each full ten seconds: 25 gives 176 and 65 gives 208.
  if (duration <= 10) return std::round(6 * duration + 60);
  return 8 * std::floor(std::trunc(duration) / 10) + 160;
}

void BXKChatVoiceMessageView::voiceButtonDidClick() {
  // Locked once, so the delegate stays alive through the whole click.
  const auto delegate = delegate_.lock();
  if (isAnimating_) {
    speakerImageView_->stopAnimating();
    // Cleared before the delegate is told, so a delegate that calls setAnimating(false) in answer
    // finds nothing left to do.
    isAnimating_ = false;
    if (delegate) delegate->chatVoiceMessageViewShouldStopPlaying(*this);
    return;
  }
  // Posted before this speaker starts, because this view observes the notification too and would
  // otherwise stop itself.
  ScreenNotificationCenter::defaultCenter().post(kBXKChatVoiceMessageViewStopAnimating);
  speakerImageView_->startAnimating();
  isAnimating_ = true;
  if (delegate) delegate->chatVoiceMessageViewShouldPlayVoice(*this, voiceFilePath_);
}

void BXKChatVoiceMessageView::stopAnimating() { setAnimating(false); }

void BXKChatVoiceMessageView::setAnimating(bool animating) {
  if (animating == isAnimating_) return;
  animating ? speakerImageView_->startAnimating() : speakerImageView_->stopAnimating();
  isAnimating_ = animating;
}
