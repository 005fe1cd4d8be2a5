/*
 * Turns a message into a table row that can tell its height and build its content view on demand.
 * The message's kind picks a builder, and most builders here return a lazy row holding functions
 * to make and to measure the content, which share one scanned text. A long text adds a preparation
 * that runs on a worker thread and, when done, drops the provisional view and height and tells the
 * delegate. A view that is let go leaves its selection and playing state in the row, and the next
 * view takes them over. Changing the width swaps the functions but keeps the row itself.
 */
#include "app/chat/BXKChatData.h"

#include <QGuiApplication>
#include <QLabel>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QtGlobal>
#include <algorithm>
#include <utility>

#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/BXKChatVoiceMessageView.h"
#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/Additions/TextDocumentAddition.h"
#include "app/kit/BXKImage.h"
#include "app/kit/BackgroundWork.h"
#include "app/kit/Views/BXKSpinner.h"
#include "app/kit/Views/BXKView.h"
#include "cocoa/BXCAttachment.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCMessageFormatter.h"
#include "cocoa/Chat/BXCMessage.h"

namespace {

// Taken off the table width to get the content width: a table 400 wide leaves 327 for the content.
constexpr int kContentLeft = 73;
constexpr int kContentTop = 23;
constexpr int kTextRowMinHeight = 30;
constexpr int kStatusSide = 20;
// The two insets belong to different layouts. In a content width of 327, a label from
// labelWithFormatted is 307 wide, while a text row is measured within 297.
constexpr int kLabelInset = 20;
constexpr int kTextInset = 30;
constexpr QRgb kActivityColor = 0x9E9EA6;
const QMargins kInsets(15, 15, 10, 11);

QFont systemFont14() {
  QFont font = QGuiApplication::font();
  font.setPixelSize(14);
  return font;
}

// The display form of a message text and the markup found in it, in order.
struct Formatted {
  // The display text and the results' display strings have to agree, so whatever rewrites one must
  // rewrite the other.
  QString display;
  std::vector<BXCMessageCheckingResult> results;
};

// Each mention shows its name escaped and isolated, so that it never
// reorders the text around it. Results come in text order: each mention's
// text is looked for after the one before.
void isolateMentions(Formatted& formatted) {
  QString display;
  // The end of the last replaced mention in the old display text, and the start of the next
  // search. In "hi @ann @ann" the first mention is found at 3 and moves this to 7, so the second
  // is found at 8 and not at 3 again.
  qsizetype copied = 0;
  for (BXCMessageCheckingResult& result : formatted.results) {
    if (result.type() != BXCMessageCheckingTypeUser) continue;
    const QString raw = QString::fromStdString(result.displayString());
    const qsizetype at = formatted.display.indexOf(raw, copied);
    // A mention needs a first character and a name after it. One that is too short or not found is
    // left as it is, and the search position stays where it was.
    if (raw.size() < 2 || at < 0) continue;
    // The first character stays outside the isolated part; only the name behind it is wrapped.
    const QString shown = raw.front() + bxk::isolatedName(raw.mid(1));
    display += QStringView(formatted.display).mid(copied, at - copied);
    display += shown;
    copied = at + raw.size();
    // The result has to carry the new string as well, since labels get the results together with
    // the display text.
    result.setDisplayString(shown.toStdString());
  }
  // A replaced mention is at least two characters long, so zero means that nothing was replaced
  // and the text can stay.
  if (copied == 0) return;
  display += QStringView(formatted.display).mid(copied);
  formatted.display = display;
}

// Collects the results through the callback while the formatter builds the display text, then
// rewrites the mentions in both. Long texts are scanned by this on a worker thread, so it must not
// touch widgets.
Formatted format(const QString& text) {
  Formatted formatted;
  const std::string display = BXCMessageFormatter::defaultFormatter()->enumerateMatchesInString(
      text.toStdString(), [&formatted](const BXCMessageCheckingResult& result, unsigned, bool*,
                                       const BXCMessageFormatter::DisplayText&) {
        formatted.results.push_back(result);
      });
  formatted.display = QString::fromStdString(display);
  isolateMentions(formatted);
  return formatted;
}

std::unique_ptr<BXKAttributedLabel> labelWithFormatted(const Formatted& formatted, QSizeF maxSize,
                                                       const QFont& font,
                                                       const std::optional<QColor>& textColor,
                                                       QPoint origin, QSizeF* actualSize) {
  // Callers pass the full width, and the inset comes off here. A caller that measures without a
  // label has to take off the same amount itself.
  const int width = static_cast<int>(maxSize.width()) - kLabelInset;
  auto label = std::make_unique<BXKAttributedLabel>();
  label->resize(width, 0);
  label->setStringValue(formatted.display);
  label->setFont(font);
  label->setTextColor(textColor.value_or(QColor(Qt::black)));
  label->addMessageCheckingResults(formatted.results, formatted.display);
  // Measured as drawn: at the label's own width, with its own styles.
  const QSize fitted = label->sizeThatFits(QSizeF(width, maxSize.height()));
  label->setGeometry(origin.x(), origin.y(), width, fitted.height());
  // The label keeps the full width whatever its text needs; the fitted size goes only to the
  // caller.
  if (actualSize) *actualSize = QSizeF(fitted);
  return label;
}

BXKChatData::Card cardOf(const BXCMessage& message) {
  BXKChatData::Card card;
  // Set before the attachment is looked at, so a card without one still has its date.
  card.date = message.createdAt();
  const auto attachment = message.attachmentFromJSON();
  if (!attachment) return card;
  card.title = bxk::toQString(attachment->title());
  card.titleLink = bxk::toQString(attachment->titleLink());
  card.pretext = bxk::toQString(attachment->pretext());
  card.authorName = bxk::toQString(attachment->authorName());
  card.authorLink = bxk::toQString(attachment->authorLink());
  card.authorIcon = bxk::toQString(attachment->authorIcon());
  card.text = bxk::toQString(attachment->text());
  card.imageURL = bxk::toQString(attachment->imageURL());
  card.color = bxk::toQString(attachment->color());
  card.fields = attachment->fields();
  return card;
}

// The comment row shows the file's creator, not the sender: no look-up of
// the sender for it.
std::shared_ptr<BXKChatData> commentData(const BXCMessage& message, int width) {
  const auto entity = message.entity();
  // A comment without a file gets an empty name and no creator.
  return BXKChatData::dataWithCommentContent(bxk::toQString(message.text()),
                                             entity ? bxk::shownName(entity->name()) : QString(),
                                             entity ? entity->creator() : nullptr, nullptr, width);
}

}  // namespace

BXKChatData::~BXKChatData() = default;

std::shared_ptr<BXKChatData> BXKChatData::chatDataWithMesage(
    const std::shared_ptr<BXCMessage>& message, int maxWidth) {
  // Deciding the kind reads the message's file, so it is decided once.
  const BXCMessageRowKind kind = message ? message->rowKind() : BXCMessageRowKindNone;
  if (kind == BXCMessageRowKindNone) return nullptr;
  // The source, width and kind are kept so that setMaxWidth can build the content again without
  // deciding the kind anew. The message that clicks are reported with is a separate field, set
  // through setMessage.
  auto data = contentFor(message, kind, maxWidth - kContentLeft);
  data->source_ = message;
  data->maxWidth_ = maxWidth;
  data->kind_ = kind;
  return data;
}

std::shared_ptr<BXKChatData> BXKChatData::contentFor(const std::shared_ptr<BXCMessage>& message,
                                                     BXCMessageRowKind kind, int width) {
  const QString text = QString::fromStdString(message->text());
  switch (kind) {
    case BXCMessageRowKindText:
      return dataWithText(text, width);
    case BXCMessageRowKindActivity:
      return createWithActivityContent(text, width);
    case BXCMessageRowKindLinkPreview:
      return createWithParsedURL(message->entity(), text, width);
    case BXCMessageRowKindImage:
      return dataWithUploadedImage(message->entity(), width);
    case BXCMessageRowKindFile:
      return dataWithUploadedFileMessage(*message, width);
    case BXCMessageRowKindDocument:
      return dataWithSnippetMessage(*message, width);
    case BXCMessageRowKindMail:
      return createWithMail(message->entity(), width);
    case BXCMessageRowKindComment:
      return commentData(*message, width);
    case BXCMessageRowKindCard:
      return createWithTitle(cardOf(*message), width);
    case BXCMessageRowKindVoice:
      return createWithVoiceMessage(*message, width);
    // These kinds are listed instead of using a default, so that a compiler checking enum switches
    // can point out a kind that has no case.
    case BXCMessageRowKindNone:
    case BXCMessageRowKindDayHeader:
    case BXCMessageRowKindUnsupported:
      break;
  }
  // The replacement text is written into the message itself, not only into the row.
  message->setText(qtTrId("S_CHAT_NOT_SUPPORTED_MESSAGE").toStdString());
  return dataWithText(QString::fromStdString(message->text()), width);
}

void BXKChatData::setMaxWidth(int maxWidth) {
  if (maxWidth == maxWidth_ || !source_) return;
  // A second row is built only for its functions. This row takes them over and keeps its identity,
  // delegate, status and selection.
  const auto fresh = contentFor(source_, kind_, maxWidth - kContentLeft);
  make_ = std::move(fresh->make_);
  measure_ = std::move(fresh->measure_);
  prepare_ = std::move(fresh->prepare_);
  // Makes a layout still running for the old width stale. If it started with number 0 and this is
  // now 1, its answer no longer matches and is dropped.
  ++preparation_;
  maxWidth_ = maxWidth;
  // Content laid out off the GUI thread keeps what shows now, and its
  // height, until the new layout is there.
  if (prepare_) return;
  releaseView();
  height_.reset();
}

// Holds a date and no view, so contentHeight() gives none. rowKind() reports a day header only
// after setIsSectionHeader(true).
std::shared_ptr<BXKChatData> BXKChatData::createWithDate(double date) {
  auto data = withoutView();
  data->date_ = date;
  return data;
}

std::shared_ptr<BXKChatData> BXKChatData::createWithView(std::unique_ptr<QWidget> view,
                                                         QMargins /*insets*/) {
  std::shared_ptr<BXKChatData> data(new BXKChatData());
  // Read before the view is moved away. A view that is null or not a label leaves this null.
  data->label_ = dynamic_cast<BXKAttributedLabel*>(view.get());
  data->view_ = std::move(view);
  return data;
}

std::shared_ptr<BXKChatData> BXKChatData::withoutView() { return createWithView(nullptr, kInsets); }

std::shared_ptr<BXKChatData> BXKChatData::lazy(Make make, Measure measure, Prepare prepare) {
  // The constructor is private, so std::make_shared cannot be used. The row has to be owned by a
  // shared pointer, because callbacks reach it through weak_from_this().
  std::shared_ptr<BXKChatData> data(new BXKChatData());
  data->make_ = std::move(make);
  data->measure_ = std::move(measure);
  data->prepare_ = std::move(prepare);
  return data;
}

QWidget* BXKChatData::view() {
  // The preparation starts first, but its result is not waited for: a long text gets a provisional
  // view now, and contentPrepared() replaces it later.
  startPreparing();
  if (!view_ && make_) adoptView(make_());
  return view_.get();
}

void BXKChatData::startPreparing() {
  if (!prepare_) return;
  // Emptied before the call, so the work starts once however often the row is measured or shown.
  // Only setMaxWidth puts a new preparation here.
  const Prepare prepare = std::exchange(prepare_, nullptr);
  // The row may be deleted or given another width while the worker runs. The weak pointer covers
  // the first case and the number the second.
  prepare([weak = weak_from_this(), preparation = preparation_] {
    const auto self = weak.lock();
    if (self && self->preparation_ == preparation) self->contentPrepared();
  });
}

void BXKChatData::contentPrepared() {
  // The old view and height go before the delegate hears of it, so that a delegate asking for
  // either gets the new one. Letting the view go also saves its selection for the next.
  releaseView();
  height_.reset();
  if (const auto delegate = delegate_.lock()) delegate->chatDataDidChangeContent(*this);
}

void BXKChatData::adoptView(Made made) {
  // The row takes ownership of the view. The other pointers refer to parts inside it and turn null
  // when it is deleted.
  view_ = std::move(made.view);
  label_ = made.label;
  statusImageView_ = made.failed;
  statusProgressIndicator_ = made.spinner;
  bubble_ = made.bubble;
  if (made.linkLabel) made.linkLabel->setLabelDelegate(weak_from_this());
  // Gives the new label the selection saved when the previous view was let go.
  if (label_ && selection_) label_->setSelectionRange(selection_->first, selection_->second);
  if (bubble_) {
    bubble_->setDelegate(weak_from_this());
    // The new bubble goes on showing playback, so the row stops listening for its end and forgets
    // the flag.
    if (voicePlaying_) bubble_->setAnimating(true);
    voicePlaying_ = false;
    voiceStopToken_ = {};
  }
  // Comes last, since it needs the status widgets taken over above. A new view thus shows the
  // status set before it was made.
  showStatus();
}

void BXKChatData::releaseView() {
  // Without a make function the view could not be built again, so a view given to createWithView
  // stays.
  if (!make_ || !view_) return;
  // The selection and the playing state have to be read before the reset, which deletes the
  // widgets they are read from.
  if (label_) selection_ = label_->selectionRange();
  if (bubble_ && bubble_->isAnimating()) keepPlayingUntilStopped();
  view_.reset();
}

// The bubble is gone but its message still plays: the end of playback
// (or another bubble starting) is heard here.
void BXKChatData::keepPlayingUntilStopped() {
  voicePlaying_ = true;
  // The row is captured weakly, so that the observer does not keep it alive.
  voiceStopToken_ = ScreenNotificationCenter::defaultCenter().addObserver(
      kBXKChatVoiceMessageViewStopAnimating, [weak = weak_from_this()](const Notification&) {
        const auto self = weak.lock();
        if (!self) return;
        self->voicePlaying_ = false;
        self->voiceStopToken_ = {};
      });
}

std::optional<int> BXKChatData::contentHeight() {
  startPreparing();
  // Two levels of optional: the outer one is empty until the row is measured, the inner one is
  // empty when the row shows nothing. A row without content is thus measured once too.
  if (!height_) {
    if (measure_) {
      height_ = measure_();
    } else if (view_ || !make_) {
      // A row made from a ready view takes that view's height; a row with neither view nor make
      // function has none.
      height_ = view_ ? std::optional<int>(view_->height()) : std::nullopt;
    } else {
      // This view serves only for measuring and is deleted at the end of the block. It is not
      // adopted, so the row's state stays untouched.
      const Made made = make_();
      height_ = made.view ? std::optional<int>(made.view->height()) : std::nullopt;
    }
  }
  return *height_;
}

std::shared_ptr<BXKChatData> BXKChatData::dataWithText(const QString& text, int maxWidth) {
  return createWithText(text, maxWidth);
}

BXKChatData::Made BXKChatData::textView(std::unique_ptr<BXKAttributedLabel> label, QSize labelSize,
                                        int maxWidth) {
  auto container = std::make_unique<BXKView>();
  Made made;
  if (label) {
    // The container becomes the label's Qt parent and deletes it. That is why the unique pointer
    // is released below: otherwise the label would have two owners.
    label->setParent(container.get());
    label->setGeometry(QRect(QPoint(0, 0), labelSize));
    made.label = label.release();
  }
  // The icon stands 3 to the right of the label and level with the top of its last 30 pixels. A
  // label of 200x48 puts it at (203,18), one of 200x30 at (203,0).
  const QRect statusFrame(labelSize.width() + 3, labelSize.height() - kTextRowMinHeight,
                          kStatusSide, kStatusSide);
  made.failed = new QLabel(container.get());
  made.failed->setPixmap(BXKImage::named(QStringLiteral("chat_message_failed")));
  made.failed->setScaledContents(true);
  made.failed->setGeometry(statusFrame);
  // Both status widgets start hidden and share one place; showStatus() shows at most one of them.
  made.failed->hide();
  made.spinner = new BXKSpinner(container.get());
  made.spinner->setGeometry(statusFrame);
  made.spinner->hide();
  // The container takes the whole content width, which leaves room for the icon. At 327, a full
  // label ends at 297 and the icon covers 300 to 320.
  container->setGeometry(kContentLeft, kContentTop, maxWidth, labelSize.height());
  made.view = std::move(container);
  return made;
}

std::shared_ptr<BXKChatData> BXKChatData::createWithText(const QString& text, int maxWidth) {
  // A text of 1999 characters is scanned here at once; one of 2000 goes to the worker thread.
  if (text.size() >= kLongText) return createWithLongText(text, maxWidth);
  // Scanned once and shared by both functions below, which may run much later and more than once.
  const auto formatted = std::make_shared<const Formatted>(format(text));
  const QSizeF fitIn(maxWidth - kTextInset, kUnbounded);
  auto make = [formatted, fitIn, maxWidth] {
    auto label = std::make_unique<BXKAttributedLabel>();
    label->addMessageCheckingResults(formatted->results, formatted->display);
    const QSize fitted = label->sizeThatFits(fitIn);
    const int height = std::max(fitted.height(), kTextRowMinHeight);
    // A low row gets a label just wider than its text, so the status icon stands next to it; a
    // higher one takes the full width. At 327, a fitted size of 80x18 gives 90x30, and 250x54
    // gives 297x54.
    const int width = height == kTextRowMinHeight ? fitted.width() + 10 : maxWidth - kTextInset;
    return textView(std::move(label), QSize(width, height), maxWidth);
  };
  // Has to use the same width limit and minimum as the make function, or the row's height would
  // not fit its view. It needs no widget.
  auto measure = [formatted, fitIn]() -> std::optional<int> {
    const QSize fitted =
        BXKAttributedLabel::sizeThatFits(formatted->display, formatted->results, fitIn);
    return std::max(fitted.height(), kTextRowMinHeight);
  };
  return lazy(std::move(make), std::move(measure));
}

// Scanned, styled and laid out on a worker thread, once: the label shows
// that layout. Until then the row is as low as one line and shows only its
// status. It is as wide as the content allows, however short its lines.
std::shared_ptr<BXKChatData> BXKChatData::createWithLongText(const QString& text, int maxWidth) {
  const int width = maxWidth - kTextInset;
  // The result is a shared slot, empty until the worker is done. The functions below look into it
  // at each call, so the same two serve before and after the layout.
  BackgroundLayout layout = layOutInBackground(text, width, true);
  // An empty slot counts as height 0, which the minimum raises to 30. A layout 640 high gives 640.
  const auto height = [laidOut = layout.laidOut] {
    return std::max(*laidOut ? (*laidOut)->size.height() : 0, kTextRowMinHeight);
  };
  auto make = [laidOut = layout.laidOut, height, width, maxWidth] {
    std::unique_ptr<BXKAttributedLabel> label;
    if (*laidOut) {
      label = std::make_unique<BXKAttributedLabel>();
      // The first star reaches the shared slot, the second the layout in it.
      label->setLaidOutText(**laidOut);
    }
    return textView(std::move(label), QSize(width, height()), maxWidth);
  };
  auto measure = [height]() -> std::optional<int> { return height(); };
  return lazy(std::move(make), std::move(measure), std::move(layout.prepare));
}

// As a label does it: a link whose part is not there takes the whole text;
// a colour then takes nothing.
void BXKChatData::touchDocument(QTextDocument& document, const Touch& touch) {
  QTextCursor range(&document);
  // An empty part is treated as not found, because indexOf would report an empty string at 0.
  const qsizetype at = touch.part.isEmpty() ? -1 : document.toPlainText().indexOf(touch.part);
  if (at >= 0) {
    range.setPosition(static_cast<int>(at));
    // Keeping the anchor selects the part: "docs" in "see docs" is found at 4 and selected from 4
    // to 8.
    range.setPosition(static_cast<int>(at + touch.part.size()), QTextCursor::KeepAnchor);
  }
  if (touch.link) bxk::setLinkString(range, *touch.link);
  if (touch.color && at >= 0) bxk::setTextColor(range, touch.color);
}

BXKChatData::BackgroundLayout BXKChatData::layOutInBackground(const QString& text, int width,
                                                              bool formatted,
                                                              std::vector<Touch> touches) {
  using LaidOut = BXKAttributedLabel::LaidOut;
  BackgroundLayout layout{std::make_shared<std::optional<LaidOut>>(), {}};
  // Everything is captured by value, since the preparation may run long after the caller has
  // returned.
  layout.prepare = [laidOut = layout.laidOut, text, width, formatted,
                    touches = std::move(touches)](const std::function<void()>& ready) {
    // Taken when the preparation starts, which happens on the GUI thread. On the worker, the
    // current thread would be the wrong one.
    QThread* const gui = QThread::currentThread();
    bxk::runInBackground<LaidOut>(
        [text, width, formatted, touches, gui] {
          // Unformatted text is laid out as it stands, with no markup results.
          const Formatted scanned = formatted ? format(text) : Formatted{text, {}};
          const auto style = [&touches](QTextDocument& document) {
            for (const Touch& touch : touches) touchDocument(document, touch);
          };
          LaidOut result =
              BXKAttributedLabel::layOutText(scanned.display, scanned.results, width, style);
          // A QObject can only be moved by the thread it lives in, so the worker has to hand the
          // document over before returning it. The label that shows it lives on the GUI thread.
          result.document->moveToThread(gui);
          return result;
        },
        [laidOut, ready](LaidOut result) {
          *laidOut = std::move(result);
          // Called after the slot is filled, because it makes the row drop its old height and lets
          // the delegate ask for the new one.
          ready();
        });
  };
  return layout;
}

// An activity as long as a long message is laid out as one is: off the GUI
// thread, one line high until then.
std::shared_ptr<BXKChatData> BXKChatData::createWithLongActivity(const QString& text,
                                                                 int maxWidth) {
  // The same inset as for a short activity: 327 leaves 307.
  const int width = maxWidth - kLabelInset;
  BackgroundLayout layout = layOutInBackground(text, width, true);
  const auto height = [laidOut = layout.laidOut] {
    return std::max(*laidOut ? (*laidOut)->size.height() : 0, kTextRowMinHeight);
  };
  auto make = [laidOut = layout.laidOut, height, width] {
    Made made;
    auto label = std::make_unique<BXKAttributedLabel>();
    // Set while the label is empty: the laid-out runs take the label's colour.
    label->setTextColor(bxk::colorWithHexRGB(kActivityColor));
    if (*laidOut) label->setLaidOutText(**laidOut);
    label->setGeometry(kContentLeft, kContentTop, width, height());
    // Here the label is the whole view, with no container and no status widgets. The plain pointer
    // has to be taken before the ownership moves.
    made.label = label.get();
    made.view = std::move(label);
    return made;
  };
  auto measure = [height]() -> std::optional<int> { return height(); };
  return lazy(std::move(make), std::move(measure), std::move(layout.prepare));
}

std::shared_ptr<BXKChatData> BXKChatData::createWithActivityContent(const QString& text,
                                                                    int maxWidth) {
  // An empty activity shows nothing: it has no view and no height.
  if (text.isEmpty()) return withoutView();
  if (text.size() >= kLongText) return createWithLongActivity(text, maxWidth);
  const auto formatted = std::make_shared<const Formatted>(format(text));
  auto make = [formatted, maxWidth] {
    Made made;
    auto label = labelWithFormatted(*formatted, QSizeF(maxWidth, kUnbounded), systemFont14(),
                                    bxk::colorWithHexRGB(kActivityColor),
                                    QPoint(kContentLeft, kContentTop), nullptr);
    made.label = label.get();
    made.view = std::move(label);
    return made;
  };
  // The inset is taken off here by hand, whereas the make function above passes the full width and
  // labelWithFormatted takes it off.
  auto measure = [formatted, maxWidth]() -> std::optional<int> {
    return BXKAttributedLabel::sizeThatFits(formatted->display, formatted->results,
                                            QSizeF(maxWidth - kLabelInset, kUnbounded))
        .height();
  };
  return lazy(std::move(make), std::move(measure));
}

std::unique_ptr<BXKAttributedLabel> BXKChatData::labelWithText(
    const QString& text, QSizeF maxSize, const QFont& font, const std::optional<QColor>& textColor,
    QPoint origin, QSizeF* actualSize) {
  // Reset first, so that an empty text does not leave an old size behind. A default QSizeF is
  // invalid, with -1 for both sides, so the caller should test for a null label before using it.
  if (actualSize) *actualSize = QSizeF();
  if (text.isEmpty()) return nullptr;
  return labelWithFormatted(format(text), maxSize, font, textColor, origin, actualSize);
}

int BXKChatData::labelHeight(const QString& text, int maxWidth) {
  if (text.isEmpty()) return 0;
  // The text is scanned anew at each call, so a caller that needs the height often should keep it.
  const Formatted formatted = format(text);
  return BXKAttributedLabel::sizeThatFits(formatted.display, formatted.results,
                                          QSizeF(maxWidth - kLabelInset, kUnbounded))
      .height();
}

BXKAttributedLabel* BXKChatData::label() {
  // Asking for a part makes the whole view if there is none; hasMadeView() tells beforehand. The
  // answer is still null for content without that part, such as a long text not laid out yet.
  view();
  return label_;
}

QLabel* BXKChatData::statusImageView() {
  view();
  return statusImageView_;
}

BXKSpinner* BXKChatData::statusProgressIndicator() {
  view();
  return statusProgressIndicator_;
}

void BXKChatData::setStatus(BXCChatRowStatus status) {
  status_ = status;
  // Kept apart from the status, whose initial value is sending. Without this flag a row whose
  // status nobody set would show a spinner.
  statusSet_ = true;
  showStatus();
}

void BXKChatData::showStatus() {
  if (!statusSet_) return;
  // Both widgets are updated each time, so a change from sending to failed hides the one and shows
  // the other. A status that is neither hides both.
  if (statusImageView_) statusImageView_->setVisible(status_ == BXCChatRowStatusFailed);
  if (!statusProgressIndicator_) return;
  if (status_ == BXCChatRowStatusSending) {
    statusProgressIndicator_->show();
    statusProgressIndicator_->startAnimation();
  } else {
    statusProgressIndicator_->stopAnimation();
    statusProgressIndicator_->hide();
  }
}

void BXKChatData::attributedLabelDidSelectActionLink(BXKAttributedLabel& /*label*/,
                                                     const QPointF& /*point*/) {
  const auto delegate = delegate_.lock();
  // Without a message set through setMessage, the delegate still hears of the click but gets a
  // null entity.
  if (delegate) delegate->didSelectEntityMessage(*this, message_ ? message_->entity() : nullptr);
}

void BXKChatData::chatVoiceMessageViewShouldPlayVoice(BXKChatVoiceMessageView& /*view*/,
                                                      const QString& path) {
  // The row is the bubble's delegate and passes the request on with itself as the sender, so the
  // row's delegate knows which message to play. With no delegate left, the request is dropped.
  if (const auto delegate = delegate_.lock()) delegate->shouldPlayVoiceMessage(*this, path);
}

void BXKChatData::chatVoiceMessageViewShouldStopPlaying(BXKChatVoiceMessageView& /*view*/) {
  if (const auto delegate = delegate_.lock())
    delegate->chatDataShouldStopPlayingVoiceMessage(*this);
}
