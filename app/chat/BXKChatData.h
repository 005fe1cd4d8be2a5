#ifndef BRIXO_APP_CHAT_BXK_CHAT_DATA_H_
#define BRIXO_APP_CHAT_BXK_CHAT_DATA_H_

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/BXKAttributedLabelDelegate.h"
#include "app/chat/BXKChatDataDelegate.h"
#include "app/chat/BXKChatVoiceMessageViewDelegate.h"
#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/Views/BXKSpinner.h"
#include "cocoa/Chat/BXCMessage.h"

class BXCAttachmentField;
class BXCEntity;
class BXCMessage;
class BXCUser;
class BXKChatVoiceMessageView;

// One row of the message table: a day header (a date only) or a message.
// A message row holds what its content needs and that content's height at
// the row's width, measured without making a widget; the content view is
// made only when a cell shows the row, and let go when the cell goes. What
// the user did to the view (a selection, a playing bubble) outlives it
// here. The model owns the view; a cell only borrows it. A long text is
// laid out on a worker thread: until it is, the row has a provisional
// height, and the delegate hears when the real one is there.
class BXKChatData : public BXKAttributedLabelDelegate,
                    public BXKChatVoiceMessageViewDelegate,
                    public std::enable_shared_from_this<BXKChatData> {
 public:
  // A height no label reaches: a label measured in it is never cut.
  static constexpr double kUnbounded = 9999;
  // Texts of at least this many characters are laid out off the GUI thread.
  static constexpr qsizetype kLongText = 2000;

  ~BXKChatData() override;
  BXKChatData(const BXKChatData&) = delete;
  BXKChatData& operator=(const BXKChatData&) = delete;

  // chatDataWithMesage:maxWidth: null for a message whose row kind is none.
  // The message of a kind no row draws gets the not-supported text.
  static std::shared_ptr<BXKChatData> chatDataWithMesage(const std::shared_ptr<BXCMessage>& message,
                                                         int maxWidth);
  // initWithDate:
  static std::shared_ptr<BXKChatData> createWithDate(double date);
  // initWithView:insets: (the insets are not kept)
  static std::shared_ptr<BXKChatData> createWithView(std::unique_ptr<QWidget> view,
                                                     QMargins insets);

  // dataWithText:maxWidth: (W, the content width)
  static std::shared_ptr<BXKChatData> dataWithText(const QString& text, int maxWidth);
  // initWithActivityContent:maxWidth:
  static std::shared_ptr<BXKChatData> createWithActivityContent(const QString& text, int maxWidth);
  // initWithParsedURL:text:maxWidth:
  static std::shared_ptr<BXKChatData> createWithParsedURL(const std::shared_ptr<BXCEntity>& entity,
                                                          const QString& text, int maxWidth);
  // dataWithUploadedImage:maxWidth:
  static std::shared_ptr<BXKChatData> dataWithUploadedImage(
      const std::shared_ptr<BXCEntity>& entity, int maxWidth);
  // dataWithUploadedFileMessage:maxWidth:
  static std::shared_ptr<BXKChatData> dataWithUploadedFileMessage(const BXCMessage& message,
                                                                  int maxWidth);
  // dataWithSnippetMessage:maxWidth:
  static std::shared_ptr<BXKChatData> dataWithSnippetMessage(const BXCMessage& message,
                                                             int maxWidth);
  // initWithMail:maxWidth:
  static std::shared_ptr<BXKChatData> createWithMail(const std::shared_ptr<BXCEntity>& entity,
                                                     int maxWidth);
  // dataWithCommentContent:entityName:creator:user:maxWidth:
  static std::shared_ptr<BXKChatData> dataWithCommentContent(
      const QString& content, const QString& entityName, const std::shared_ptr<BXCUser>& creator,
      const std::shared_ptr<BXCUser>& user, int maxWidth);
  // initWithTitle:titleLink:pretext:authorName:authorLink:authorIcon:text:imageURL:color:fields:date:maxWidth:
  // A message without attachment has none of the texts; an attachment has
  // all of them, so an empty author name collapses the author line.
  struct Card {
    std::optional<QString> title, titleLink, pretext, authorName, authorLink, authorIcon, text,
        imageURL, color;
    std::vector<std::shared_ptr<BXCAttachmentField>> fields;
    double date = 0;
  };
  static std::shared_ptr<BXKChatData> createWithTitle(const Card& card, int maxWidth);
  // initWithVoiceMessage:maxWidth:
  static std::shared_ptr<BXKChatData> createWithVoiceMessage(const BXCMessage& message,
                                                             int maxWidth);

  // _labelWithText:maxSize:font:textColor:origin:actualSize: null for an
  // empty text. The label is as wide as the maximum less 20, and measured
  // at that width.
  static std::unique_ptr<BXKAttributedLabel> labelWithText(const QString& text, QSizeF maxSize,
                                                           const QFont& font,
                                                           const std::optional<QColor>& textColor,
                                                           QPoint origin, QSizeF* actualSize);
  // The height labelWithText gives the label of `text` in `maxWidth`, with
  // no label made: 0 for an empty text.
  static int labelHeight(const QString& text, int maxWidth);

  // The content view, made when first asked for; null when the row shows
  // nothing.
  QWidget* view();
  bool hasMadeView() const { return view_ != nullptr; }
  // Lets the content view go; the next view() makes it again. A view given
  // to createWithView is kept.
  void releaseView();
  // The content view's height, measured once per width; none when the row
  // shows nothing.
  std::optional<int> contentHeight();
  // Measures and makes the content again for a table `maxWidth` wide; only
  // for rows made from a message by chatDataWithMesage.
  void setMaxWidth(int maxWidth);
  int maxWidth() const { return maxWidth_; }
  double date() const { return date_; }
  void setDate(double date) { date_ = date; }
  const std::shared_ptr<BXCMessage>& message() const { return message_; }
  void setMessage(std::shared_ptr<BXCMessage> message) { message_ = std::move(message); }
  bool isSectionHeader() const { return isSectionHeader_; }
  // What the row shows: a day header, the kind its message was made as, or
  // none for a row made from a view.
  BXCMessageRowKind rowKind() const {
    return isSectionHeader_ ? BXCMessageRowKindDayHeader : kind_;
  }
  void setIsSectionHeader(bool isSectionHeader) { isSectionHeader_ = isSectionHeader; }
  std::shared_ptr<BXKChatDataDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<BXKChatDataDelegate> delegate) { delegate_ = std::move(delegate); }
  BXCChatRowStatus status() const { return status_; }
  // Failed shows a text row's failed icon, sending its spinner.
  void setStatus(BXCChatRowStatus status);

  // Parts of the content view, made with it.
  BXKAttributedLabel* label();
  QLabel* statusImageView();
  BXKSpinner* statusProgressIndicator();

  void attributedLabelDidSelectActionLink(BXKAttributedLabel& label, const QPointF& point) override;
  void chatVoiceMessageViewShouldPlayVoice(BXKChatVoiceMessageView& view,
                                           const QString& path) override;
  void chatVoiceMessageViewShouldStopPlaying(BXKChatVoiceMessageView& view) override;

 private:
  // A content view with the parts the model reaches into.
  struct Made {
    std::unique_ptr<QWidget> view;
    BXKAttributedLabel* label = nullptr;
    QLabel* failed = nullptr;
    BXKSpinner* spinner = nullptr;
    // The label whose action link the model relays.
    BXKAttributedLabel* linkLabel = nullptr;
    BXKChatVoiceMessageView* bubble = nullptr;
  };
  using Make = std::function<Made()>;
  // None: the row shows nothing.
  using Measure = std::function<std::optional<int>()>;
  // Work the content waits for, such as a long text's layout; it calls
  // `ready` on the GUI thread once `make` and `measure` can use it.
  using Prepare = std::function<void(std::function<void()> ready)>;

  BXKChatData() = default;

  // A row whose view `make` builds on demand; without `measure`, its height
  // is measured by making the view once. `prepare` starts when the row is
  // first measured or shown.
  static std::shared_ptr<BXKChatData> lazy(Make make, Measure measure, Prepare prepare = {});
  static std::shared_ptr<BXKChatData> createWithText(const QString& text, int maxWidth);
  static std::shared_ptr<BXKChatData> createWithLongText(const QString& text, int maxWidth);
  // A link or a colour on the first occurrence of `part` in a card's text;
  // a link takes the whole text when the part is empty or not there.
  struct Touch {
    QString part;
    std::optional<QString> link;
    std::optional<QColor> color;
  };
  // Puts `touch` on a document that no label shows yet.
  static void touchDocument(QTextDocument& document, const Touch& touch);
  // A long text of any row kind, scanned when `formatted`, styled (with
  // `touches` too) and laid out at `width` on a worker thread, once; empty
  // until `prepare` is done.
  struct BackgroundLayout {
    std::shared_ptr<std::optional<BXKAttributedLabel::LaidOut>> laidOut;
    Prepare prepare;
  };
  static BackgroundLayout layOutInBackground(const QString& text, int width, bool formatted,
                                             std::vector<Touch> touches = {});
  // A text of a card or a mail as labelWithText shows it in `maxWidth`; one
  // as long as a long message is laid out on a worker thread.
  struct CardText {
    QString text;
    int maxWidth = 0;
    std::vector<Touch> touches;
    std::optional<BackgroundLayout> longText;
  };
  static CardText cardText(const QString& text, int maxWidth, std::vector<Touch> touches = {});
  // Its height, 0 while a long one is being laid out.
  static int heightOf(const CardText& text);
  // Its label at `origin` in `color` (black when none), with its height in
  // `height`; null for an empty text or a long one not laid out yet.
  static std::unique_ptr<BXKAttributedLabel> labelOf(const CardText& text,
                                                     const std::optional<QColor>& color,
                                                     QPoint origin, int* height);
  // One preparation for every long text of a row: ready once all are laid out.
  static Prepare prepareAll(const std::vector<const CardText*>& texts);
  // The texts of a card, made once for the row.
  struct CardTexts {
    CardText pretext;
    CardText title;
    CardText text;
    std::vector<CardText> values;
  };
  static std::shared_ptr<BXKChatData> createWithLongActivity(const QString& text, int maxWidth);
  static std::shared_ptr<BXKChatData> withoutView();
  // The content of `message`, of row kind `kind`, for content width `width`.
  static std::shared_ptr<BXKChatData> contentFor(const std::shared_ptr<BXCMessage>& message,
                                                 BXCMessageRowKind kind, int width);
  static Made cardView(const Card& card, const CardTexts& texts, int maxWidth);
  // A text row's content: `label` at the top left, `labelSize` big, and the
  // status icons after it on its last line.
  static Made textView(std::unique_ptr<BXKAttributedLabel> label, QSize labelSize, int maxWidth);
  void adoptView(Made made);
  void startPreparing();
  // What the content waited for is there: it is measured and made again.
  void contentPrepared();
  void showStatus();
  void keepPlayingUntilStopped();

  std::unique_ptr<QWidget> view_;
  // The message the content was made from, for a new width.
  std::shared_ptr<BXCMessage> source_;
  Make make_;
  Measure measure_;
  // Not started yet; a new width starts it again.
  Prepare prepare_;
  // What the content waits for now; an older answer is dropped.
  int preparation_ = 0;
  std::optional<std::optional<int>> height_;
  int maxWidth_ = 0;
  double date_ = 0;
  QPointer<BXKAttributedLabel> label_;
  QPointer<BXKAttributedLabel> linkLabel_;
  QPointer<QLabel> statusImageView_;
  QPointer<BXKSpinner> statusProgressIndicator_;
  QPointer<BXKChatVoiceMessageView> bubble_;
  BXCChatRowStatus status_ = BXCChatRowStatusSending;
  bool statusSet_ = false;
  // What the user left in the last view: its selection, a playing bubble.
  std::optional<std::pair<int, int>> selection_;
  bool voicePlaying_ = false;
  ScreenNotificationCenter::Token voiceStopToken_;
  std::weak_ptr<BXKChatDataDelegate> delegate_;
  std::shared_ptr<BXCMessage> message_;
  bool isSectionHeader_ = false;
  BXCMessageRowKind kind_ = BXCMessageRowKindNone;
};

#endif  // BRIXO_APP_CHAT_BXK_CHAT_DATA_H_
