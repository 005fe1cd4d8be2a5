// The row builders of messages that carry a picture, a file, a link, a mail,
// a file comment, a card or a voice message.
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/BXKChatData.h"
#include "app/chat/BXKChatVoiceMessageView.h"
#include "app/chat/BXKImageView.h"
#include "app/chat/FileTypeImage.h"
#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/BXKImage.h"
#include "app/kit/BXKImageCache.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/BXKWebImageManager.h"
#include "app/kit/Views/BXKView.h"
#include "cocoa/BXCAttachmentField.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCUser.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Chat/BXCMessage.h"
#include "cocoa/Utils/BXCUtils.h"

namespace {

// Where a row's finished view sits: each make function below places its outermost view at this
// left and top offset.
constexpr int kLeft = 73;
constexpr int kTop = 23;
// The least height given to a caption, a file name, a comment header or a comment text. Where a
// measure function has to agree with such a line, it must apply the same floor.
constexpr int kMinLine = 23;
// A card's text label is as wide as the content less this.
constexpr int kCardTextInset = 20;
constexpr int kPictureSide = 240;
constexpr int kVoiceRowHeight = 50;
// A card's author line and a field's name line, with their gaps.
constexpr int kAuthorLine = 25;
// The name label itself is 20 high, so 3 are left as the gap above the field's value.
constexpr int kFieldNameLine = 23;
constexpr QRgb kAccent = 0x51BCB6;
constexpr QRgb kSummaryColor = 0x777777;
constexpr QRgb kUploadedColor = 0x9E9EA6;
constexpr QRgb kMutedColor = 0xBABFC5;
constexpr QRgb kMailColor = 0x303A49;

QFont font14(bool bold = false) {
  QFont font = QGuiApplication::font();
  font.setPixelSize(14);
  font.setBold(bold);
  return font;
}

QColor rgb(QRgb value) { return bxk::colorWithHexRGB(value); }

// The shared label builder at (x, y) with maximum width `width`; its height
// lands in `height` (0 when no label is made).
std::unique_ptr<BXKAttributedLabel> sharedLabel(const QString& text, int width,
                                                const std::optional<QColor>& color, QPoint origin,
                                                int* height) {
  // The height limit is kUnbounded, so only the width makes the text wrap and the label grows
  // downwards as far as it needs.
  QSizeF size;
  auto label = BXKChatData::labelWithText(text, QSizeF(width, BXKChatData::kUnbounded), font14(),
                                          color, origin, &size);
  *height = label ? static_cast<int>(size.height()) : 0;
  return label;
}

// Hands the label over to Qt's parent ownership: the parent is set first and the unique_ptr lets
// go after that, so the label has an owner at each step. A null label passes through as null,
// which lets callers adopt an optional line without testing it.
BXKAttributedLabel* adopt(std::unique_ptr<BXKAttributedLabel> label, QWidget* parent) {
  if (!label) return nullptr;
  label->setParent(parent);
  return label.release();
}

// A plain label of our own text, measured at `width`.
BXKAttributedLabel* textLabel(const QString& text, int width, QWidget* parent, int* height) {
  // Unlike sharedLabel this returns a label even for empty text, with a height of 0. The label is
  // left 0 high, so the caller must set its geometry from the height reported here.
  auto* const label = new BXKAttributedLabel(parent);
  label->resize(width, 0);
  label->setStringValue(text);
  label->setFont(font14());
  *height =
      text.isEmpty() ? 0 : label->sizeThatFits(QSizeF(width, BXKChatData::kUnbounded)).height();
  return label;
}

BXKView* filledView(QRect frame, QRgb color, QWidget* parent) {
  auto* const view = new BXKView(parent);
  view->setGeometry(frame);
  view->setBackgroundColor(rgb(color));
  return view;
}

// indexOf finds an empty string at position 0, so an empty part is turned into "not found" first.
// With "ab cd" and "cd" the result is {3, 2}; a part that does not occur gives the default range.
BXKRange firstRange(const QString& text, const QString& part) {
  const qsizetype at = part.isEmpty() ? -1 : text.indexOf(part);
  return at < 0 ? BXKRange{} : BXKRange{at, part.size()};
}

// Only the first occurrence is coloured, and a part that is empty or does not occur leaves the
// label as it was.
void colorFirst(BXKAttributedLabel& label, const QString& part, const QColor& color) {
  const BXKRange range = firstRange(label.stringValue(), part);
  if (range.length > 0) label.setTextColor(color, range);
}

// The link is built from the entity's id together with the type and id of the message's
// destination, so the same entity gets a different link in another chat.
QString entityInChatURL(const BXCEntity& entity, const BXCMessage& message) {
  return bxk::toQString(
      BXCEntityURLInChatWithEntityID(entity.entityID(), message.toType(), message.toID()));
}

// "<uploaded> <name>" with the name as an action link.
BXKAttributedLabel* uploadedCaption(const QString& name, const QString& link, QRgb uploadedColor,
                                    int width, QWidget* parent, int* height) {
  // The two-argument arg() fills both places in one pass, so a file name that itself contains "%1"
  // is shown as it is and not filled in again.
  const QString uploaded = qtTrId("S_CHAT_UPLOADED");
  auto* const label = textLabel(QStringLiteral("%1 %2").arg(uploaded, name), width, parent, height);
  *height = std::max(*height, kMinLine);
  // The height already has its floor here: a text measured at 17 gives a label 23 high, and one
  // measured at 40 stays at 40. captionHeight repeats this sum without a label, so change both
  // together.
  label->setGeometry(0, 0, width, *height);
  if (!name.isEmpty()) label->addLinkString(link, name, true);
  // The word leads the text, so the first occurrence is the word itself even when the file name
  // contains it too.
  colorFirst(*label, uploaded, rgb(uploadedColor));
  return label;
}

// Documents and snippets are told by the entity's type alone; for other types the extension and
// the name choose the icon.
QString fileIconName(const BXCEntity& entity) {
  switch (entity.type()) {
    case BXCEntityTypeDocument:
      return QStringLiteral("box_docs");
    case BXCEntityTypeSnippet:
      return QStringLiteral("box_snippets");
    default:
      return FileTypeImage::nameForFile(bxk::toQString(entity.ext()),
                                        bxk::toQString(entity.name()));
  }
}

// A row's picture loads. The row model keeps no pixels: a view released
// while they run hands what comes to the next view, and a view that comes
// after asks the loader again, which has display-size pictures in memory or
// on disk. The thumbnail shows when it arrives; the full picture only gives
// its path, unless it moves: then it plays in the thumbnail's place, and a
// thumbnail that comes later leaves it playing.
class PictureLoad : public std::enable_shared_from_this<PictureLoad> {
 public:
  // Takes the size in layout units and asks for device pixels: shown at 240 x 160 on a screen with
  // scale 2, the thumbnail URL and drawn_ both stand for 480 x 320. The entity is read only here,
  // so the load does not keep it.
  PictureLoad(const BXCEntity& entity, QSize shown)
      : name_(bxk::toQString(entity.name())), drawn_(shown * BXKUtils::screenScale()) {
    const double scale = BXKUtils::screenScale();
    thumbURL_ = QUrl(bxk::toQString(BXCThumbURLWithSize(
        entity.path(), entity.ext(), shown.width() * scale, shown.height() * scale)));
    imageURL_ = QUrl(bxk::toQString(BXCImageURLWithPath(entity.path(), entity.ext())));
  }

  // Loads into `view`, or lets the loads still running end there.
  void showIn(BXKImageView* view) {
    view_ = view;
    // The callbacks read view_ when they arrive, so whatever is still to come goes to the view set
    // last. Starting again here would leave more than two loads running and upset the count.
    if (pending_ > 0) return;
    // Set to the full count before the first request, so that a callback which runs during the
    // call still counts down from 2.
    pending_ = 2;
    auto& manager = BXKWebImageManager::sharedManager();
    // The callbacks hold the load weakly: once the row model is gone, a picture that arrives late
    // is dropped and keeps nothing alive. weak_from_this needs the object to be owned by a
    // shared_ptr, so create it with make_shared.
    const std::weak_ptr<PictureLoad> weak = weak_from_this();
    manager.downloadPictureWithURL(thumbURL_, drawn_, [weak](const BXKWebImage& picture) {
      if (const auto self = weak.lock()) self->arrived(picture, true);
    });
    manager.downloadPictureWithURL(imageURL_, drawn_, [weak](const BXKWebImage& picture) {
      if (const auto self = weak.lock()) self->arrived(picture, false);
    });
  }

 private:
  void arrived(const BXKWebImage& picture, bool thumb) {
    // Counted before the tests below, so that a failed load, or one that finds no view, is also
    // finished. If it were skipped for these, pending_ would stay above 0 and a later view could
    // never start its loads.
    --pending_;
    if (picture.image.isNull() || !view_) return;
    if (thumb) {
      showThumb(picture);
    } else {
      showImage(picture);
    }
  }
  void showThumb(const BXKWebImage& picture) const {
    view_->setImageName(name_);
    // A movie in the view came from the full picture, so the still thumbnail must not replace it.
    // The name and the thumbnail's path are set in either case.
    if (!view_->hasMovie()) view_->setPicture(picture);
    view_->setThumbPath(cachePath(thumbURL_));
  }
  void showImage(const BXKWebImage& picture) const {
    if (picture.isAnimated() && !view_->hasMovie()) view_->setPicture(picture);
    view_->setOriginalPath(cachePath(imageURL_));
  }
  static QString cachePath(const QUrl& url) {
    // The key is the fully encoded form of the URL, for the thumbnail and the full picture alike;
    // another form of the same URL would be another key.
    return BXKImageCache::sharedImageCache().cachePathForKey(url.toString(QUrl::FullyEncoded));
  }

  const QString name_;
  // The picture's place in device pixels.
  const QSize drawn_;
  QUrl thumbURL_;
  QUrl imageURL_;
  // Turns null by itself when Qt destroys the view, which is how arrived knows that there is
  // nobody left to show the picture to.
  QPointer<BXKImageView> view_;
  // The loads still running, from 0 to 2. Only at 0 does showIn start new ones.
  int pending_ = 0;
};

// The height textLabel measures for `text`, with no label made.
int plainHeight(const QString& text, int width) {
  // The same answer for empty text as textLabel gives. The two must agree, or a row's measured
  // height differs from that of the view made for it.
  if (text.isEmpty()) return 0;
  return BXKAttributedLabel::sizeThatFits(text, {}, QSizeF(width, BXKChatData::kUnbounded))
      .height();
}

// The height of an "uploaded" caption, as uploadedCaption makes it.
int captionHeight(const QString& name, int width) {
  return std::max(plainHeight(QStringLiteral("%1 %2").arg(qtTrId("S_CHAT_UPLOADED"), name), width),
                  kMinLine);
}

// A line of a stack with the gap below it; nothing for a line not shown.
int stacked(int lineHeight) { return lineHeight > 0 ? lineHeight + 5 : 0; }

// The ends are trimmed first, then the line breaks inside are taken out with nothing in their
// place: "one\ntwo" becomes "onetwo". With no entity the summary is empty and its line takes no
// height.
QString linkSummary(const BXCEntity* entity) {
  QString summary = entity ? bxk::toQString(entity->summary()).trimmed() : QString();
  summary.remove(QLatin1Char('\n'));
  return summary;
}

// Shared by the label and by its measuring, so both work on the same string. The four texts are
// filled in at once, so a percent sign in a name is not taken for a place to fill.
QString commentHeader(const QString& creatorName, const QString& entityName) {
  return QStringLiteral("%1 %2%3 %4")
      .arg(qtTrId("S_CHAT_COMMENTED"), creatorName, qtTrId("S_CHAT_COMMENTED_FILE"), entityName);
}

}  // namespace

// Stacks the message text, the linked name and the summary. The strings are worked out once and
// copied into both functions, and measure adds up the same three lines at the same widths as make:
// heights of 20, 20 and 40 give 25 + 25 + 45 = 95. Without an entity only the text is left.
std::shared_ptr<BXKChatData> BXKChatData::createWithParsedURL(
    const std::shared_ptr<BXCEntity>& entity, const QString& text, int maxWidth) {
  const QString name = entity ? bxk::shownName(entity->name()) : QString();
  const QString summary = linkSummary(entity.get());
  auto make = [entity, text, name, summary, maxWidth] {
    auto container = std::make_unique<BXKView>();
    int textHeight = 0;
    auto textLabel = sharedLabel(text, maxWidth + 15, std::nullopt, QPoint(0, 0), &textHeight);
    int y = stacked(textHeight);

    const QString publicURL = entity ? bxk::toQString(entity->publicURL()) : QString();
    int nameHeight = 0;
    auto nameLabel = sharedLabel(name, maxWidth, std::nullopt, QPoint(0, y), &nameHeight);
    // The link needs both a label to carry it and an address; a name without a public URL stays
    // plain text.
    if (nameLabel && !publicURL.isEmpty()) nameLabel->addLinkString(publicURL, BXKRange{});
    y += stacked(nameHeight);

    int summaryHeight = 0;
    auto summaryLabel =
        sharedLabel(summary, maxWidth, rgb(kSummaryColor), QPoint(15, y), &summaryHeight);
    const int height = y + stacked(summaryHeight);
    const int summaryTop = summaryLabel ? summaryLabel->y() : 0;

    // The labels were built without a parent, because the total height is only known after the
    // last one. From here the container owns them.
    adopt(std::move(textLabel), container.get());
    filledView(QRect(2, summaryTop + 5, 4, std::max(0, height - nameHeight - 5)), kAccent,
               container.get());
    adopt(std::move(nameLabel), container.get());
    adopt(std::move(summaryLabel), container.get());
    container->setGeometry(kLeft, kTop, maxWidth, height);
    Made made;
    made.view = std::move(container);
    return made;
  };
  auto measure = [text, name, summary, maxWidth]() -> std::optional<int> {
    return stacked(labelHeight(text, maxWidth + 15)) + stacked(labelHeight(name, maxWidth)) +
           stacked(labelHeight(summary, maxWidth));
  };
  return lazy(std::move(make), std::move(measure));
}

// The picture's size comes from the thumbnail dimensions stored in the entity, not from loaded
// pixels, so the row's height is known before any picture arrives and does not change when one
// does. Without an entity the row has no view.
std::shared_ptr<BXKChatData> BXKChatData::dataWithUploadedImage(
    const std::shared_ptr<BXCEntity>& entity, int maxWidth) {
  if (!entity) return withoutView();
  const QSize shown =
      BXKUtils::imageSizeWithOriginSize(QSizeF(static_cast<double>(entity->thumbWidth()),
                                               static_cast<double>(entity->thumbHeight())),
                                        QSizeF(kPictureSide, kPictureSide))
          .toSize();
  const QString name = bxk::shownName(entity->name());
  // Created outside make and shared by each view that make builds. Inside it, each new view would
  // start loads of its own and lose track of those still running.
  const auto load = std::make_shared<PictureLoad>(*entity, shown);
  auto make = [load, shown, name, maxWidth] {
    auto container = std::make_unique<BXKView>();
    int caption = 0;
    auto* const label =
        uploadedCaption(name, QString(), kUploadedColor, maxWidth, container.get(), &caption);

    auto* const picture = new BXKImageView(container.get());
    picture->setGeometry(0, caption + 5, shown.width(), shown.height());
    picture->setCornerRadius(5);
    picture->setGrayBezel(true);
    picture->setScaling(BXKImageView::Scaling::kFill);
    picture->setAllowDrag(true);
    // Caption, a gap of 5 and the picture: a caption of 23 over a picture 160 high gives 188.
    // measure repeats this sum.
    container->setGeometry(kLeft, kTop, maxWidth, shown.height() + 5 + caption);
    // Called last, so that a picture which arrives at once finds the view with its frame and
    // scaling already set.
    load->showIn(picture);
    Made made;
    made.view = std::move(container);
    made.linkLabel = label;
    return made;
  };
  auto measure = [shown, name, maxWidth]() -> std::optional<int> {
    return captionHeight(name, maxWidth) + 5 + shown.height();
  };
  return lazy(std::move(make), std::move(measure));
}

// The link is worked out at once because make may run after the message reference has ended; the
// entity is held by its shared pointer instead. A message without an entity gives a row without a
// view.
std::shared_ptr<BXKChatData> BXKChatData::dataWithUploadedFileMessage(const BXCMessage& message,
                                                                      int maxWidth) {
  const auto entity = message.entity();
  if (!entity) return withoutView();
  const QString link = entityInChatURL(*entity, message);
  auto make = [entity, link, maxWidth] {
    auto box = std::make_unique<BXKView>();
    auto* const icon = new QLabel(box.get());
    icon->setGeometry(10, 0, 40, 65);
    icon->setAlignment(Qt::AlignCenter);
    const QString iconName = fileIconName(*entity);
    // The icon is fitted into 40 x 65 without changing its proportions, and the label centres what
    // is smaller.
    icon->setPixmap(BXKImage::named(iconName).scaled(icon->size(), Qt::KeepAspectRatio,
                                                     Qt::SmoothTransformation));
    icon->setObjectName(iconName);

    const QString name = bxk::shownName(entity->name());
    int nameHeight = 0;
    auto* const nameLabel = textLabel(name, maxWidth, box.get(), &nameHeight);
    nameLabel->setGeometry(60, 13, maxWidth - 60, std::max(nameHeight, kMinLine));
    nameLabel->setTextColor(rgb(0x424242));
    if (!name.isEmpty()) nameLabel->addLinkString(link, name, true);

    const QString download = qtTrId("S_DOWNLOAD_WORD");
    const QString sizeText = QStringLiteral("%1   %2  • %3")
                                 .arg(BXKUtils::fileLengthStringWithLength(entity->size()),
                                      bxk::toQString(entity->ext()).toUpper(), download);
    // The size line has a fixed height of 20, so its measured height is not used.
    int ignored = 0;
    auto* const sizeLabel = textLabel(sizeText, maxWidth, box.get(), &ignored);
    sizeLabel->setGeometry(60, nameHeight + 17, maxWidth, 20);
    sizeLabel->setTextColor(rgb(0x9E9FA6));
    // The link's range is counted from the end, where the download word stands: in a text of 20
    // characters with a word of 8 it is {12, 8}. A search could hit the same word earlier, for
    // instance in the extension.
    sizeLabel->addLinkString(bxk::toQString(BXCEntityDownloadURLWithPath(entity->path())),
                             BXKRange{sizeText.size() - download.size(), download.size()});

    box->setBackgroundColor(rgb(0xF8F8F8));
    box->setCornerRadius(3);
    // The size line starts at nameHeight + 17 and is 20 high, which leaves 10 below it: 47 in all.
    // With a name 18 high it starts at 35 and the box is 65 high. measure uses the same 47.
    box->setGeometry(kLeft, kTop, maxWidth - 20, nameHeight + 47);
    Made made;
    made.view = std::move(box);
    made.linkLabel = nameLabel;
    return made;
  };
  auto measure = [name = bxk::shownName(entity->name()), maxWidth]() -> std::optional<int> {
    return plainHeight(name, maxWidth) + 47;
  };
  return lazy(std::move(make), std::move(measure));
}

// Here a missing entity does not drop the row: the caption is still made, with an empty name and
// no link.
std::shared_ptr<BXKChatData> BXKChatData::dataWithSnippetMessage(const BXCMessage& message,
                                                                 int maxWidth) {
  const auto entity = message.entity();
  const QString link = entity ? entityInChatURL(*entity, message) : QString();
  const QString name = entity ? bxk::shownName(entity->name()) : QString();
  auto make = [link, name, maxWidth] {
    int height = 0;
    auto* const label = uploadedCaption(name, link, kMutedColor, maxWidth, nullptr, &height);
    Made made;
    // The label is the whole view, with no container around it. The view pointer owns it, while
    // label and linkLabel only point to it and must not outlive it.
    made.view.reset(label);
    label->move(kLeft, kTop);
    made.label = label;
    made.linkLabel = label;
    return made;
  };
  auto measure = [name, maxWidth]() -> std::optional<int> { return captionHeight(name, maxWidth); };
  return lazy(std::move(make), std::move(measure));
}

// The title and the sender are prepared as card texts at once, so that long ones can be laid out
// in the background, while make and measure only read the results. Both functions must keep the
// order of lines and the gaps the same.
std::shared_ptr<BXKChatData> BXKChatData::createWithMail(const std::shared_ptr<BXCEntity>& entity,
                                                         int maxWidth) {
  const QString subject = entity ? bxk::toQString(entity->subject()) : QString();
  const QString from = entity ? bxk::toQString(entity->from()) : QString();
  std::vector<Touch> subjectLink;
  // An empty subject gets no link, as there would be no text to carry it.
  if (entity && !subject.isEmpty()) {
    subjectLink.push_back(
        {subject, bxk::toQString(BXCEntityURLWithEntityID(entity->entityID())), std::nullopt});
  }
  const auto title =
      cardText(qtTrId("S_CHAT_MAIL_TITLE_WORD") + subject, maxWidth, std::move(subjectLink));
  const auto sender = cardText(qtTrId("S_CHAT_MAIL_FROM_WORD") + from, maxWidth,
                               {{from, std::nullopt, QColor(Qt::gray)}});
  auto make = [title, sender, maxWidth] {
    auto container = std::make_unique<BXKView>();
    int pretext = 0;
    auto pretextLabel = sharedLabel(qtTrId("S_CHAT_MAIL_PRETEXT"), maxWidth, rgb(kMailColor),
                                    QPoint(0, 0), &pretext);
    int y = stacked(pretext);

    int titleHeight = 0;
    auto titleLabel = labelOf(title, std::nullopt, QPoint(15, y), &titleHeight);
    y += stacked(titleHeight);

    int senderHeight = 0;
    auto senderLabel = labelOf(sender, rgb(kMailColor), QPoint(15, y), &senderHeight);
    y += stacked(senderHeight);

    adopt(std::move(pretextLabel), container.get());
    // The bar runs beside the title and the sender only. With three lines of 20 each, y ends at 75
    // and the bar goes from 25 to 75.
    filledView(QRect(2, pretext + 5, 4, std::max(0, y - pretext - 5)), kAccent, container.get());
    adopt(std::move(titleLabel), container.get());
    adopt(std::move(senderLabel), container.get());
    container->setGeometry(kLeft, kTop, maxWidth, y);
    Made made;
    made.view = std::move(container);
    return made;
  };
  auto measure = [title, sender, maxWidth]() -> std::optional<int> {
    return stacked(labelHeight(qtTrId("S_CHAT_MAIL_PRETEXT"), maxWidth)) +
           stacked(heightOf(title)) + stacked(heightOf(sender));
  };
  // The pointers are read during this call only; the function that comes back holds its own
  // copies, so the local texts may go out of scope.
  return lazy(std::move(make), std::move(measure), prepareAll({&title, &sender}));
}

std::shared_ptr<BXKChatData> BXKChatData::dataWithCommentContent(
    const QString& content, const QString& entityName, const std::shared_ptr<BXCUser>& creator,
    const std::shared_ptr<BXCUser>& /*user*/, int maxWidth) {
  const QString creatorName =
      QStringLiteral("@") + (creator ? bxk::shownName(creator->displayName()) : QString());
  // A long comment is laid out as a long message is: off the GUI thread.
  const std::optional<BackgroundLayout> longContent =
      content.size() >= kLongText ? std::optional(layOutInBackground(content, maxWidth - 10, false))
                                  : std::nullopt;
  // A long comment was laid out for maxWidth - 10 already, so `width` counts only for a short one,
  // and callers must pass that same value. Until the layout has finished, the label is empty and
  // its height is 0.
  const auto contentLabel = [content, longContent](int width, QWidget* parent, int* height) {
    if (!longContent) return textLabel(content, width, parent, height);
    auto* const label = new BXKAttributedLabel(parent);
    const auto& laidOut = *longContent->laidOut;
    if (laidOut) label->setLaidOutText(*laidOut);
    *height = laidOut ? laidOut->size.height() : 0;
    return label;
  };
  // The counterpart of contentLabel for measuring. It reads the same layout result, reached
  // through a pointer, so this copy sees it as soon as it is there.
  const auto contentHeight = [content, longContent](int width) {
    if (!longContent) return plainHeight(content, width);
    const auto& laidOut = *longContent->laidOut;
    return laidOut ? laidOut->size.height() : 0;
  };
  auto make = [contentLabel, entityName, creatorName, maxWidth] {
    auto container = std::make_unique<BXKView>();
    const QString commented = qtTrId("S_CHAT_COMMENTED");
    const QString commentedFile = qtTrId("S_CHAT_COMMENTED_FILE");
    int header = 0;
    auto* const headerLabel =
        textLabel(commentHeader(creatorName, entityName), maxWidth, container.get(), &header);
    headerLabel->setGeometry(0, 0, maxWidth, std::max(header, kMinLine));
    colorFirst(*headerLabel, commented, rgb(kMutedColor));
    colorFirst(*headerLabel, commentedFile, rgb(kMutedColor));
    colorFirst(*headerLabel, creatorName, rgb(kAccent));
    colorFirst(*headerLabel, entityName, QColor(Qt::black));

    int comment = 0;
    // Made with an empty frame because the comment label needs it as a parent, and its real height
    // follows from that label's height.
    auto* const quote = filledView(QRect(), 0xF4F5F7, container.get());
    auto* const commentLabel = contentLabel(maxWidth - 10, quote, &comment);
    const int commentBox = std::max(comment, kMinLine);
    quote->setGeometry(0, header + 10, maxWidth, commentBox + 10);
    commentLabel->setGeometry(5, 7, maxWidth - 10, commentBox);
    // Uses the measured heights, without the floor of kMinLine, just as measure does: a header of
    // 20 and a comment of 40 give 76.
    container->setGeometry(kLeft, kTop, maxWidth, header + comment + 16);
    Made made;
    made.view = std::move(container);
    return made;
  };
  auto measure = [contentHeight, entityName, creatorName, maxWidth]() -> std::optional<int> {
    return plainHeight(commentHeader(creatorName, entityName), maxWidth) +
           contentHeight(maxWidth - 10) + 16;
  };
  return lazy(std::move(make), std::move(measure), longContent ? longContent->prepare : Prepare());
}

// Long texts are laid out as a long message is: off the GUI thread.
std::shared_ptr<BXKChatData> BXKChatData::createWithTitle(const Card& card, int maxWidth) {
  // Builds a card in three steps: each text becomes a CardText, the long ones are gathered into
  // one prepare function, and make and measure get copies of the texts. Fields left out of the
  // card become empty texts, which take no height.
  std::vector<Touch> titleLink;
  const QString link = card.titleLink.value_or(QString());
  if (!link.isEmpty()) titleLink.push_back({QString(), link, std::nullopt});
  CardTexts texts{cardText(card.pretext.value_or(QString()), maxWidth + 15),
                  cardText(card.title.value_or(QString()), maxWidth, std::move(titleLink)),
                  cardText(card.text.value_or(QString()), maxWidth),
                  {}};
  std::vector<const CardText*> all = {&texts.pretext, &texts.title, &texts.text};
  for (const auto& field : card.fields) {
    texts.values.push_back(cardText(bxk::toQString(field->value()), maxWidth));
  }
  // The addresses are taken only when the vector is complete. Taken in the loop above, they could
  // dangle as soon as push_back moved the elements.
  for (const CardText& value : texts.values) all.push_back(&value);
  Prepare prepare = prepareAll(all);
  auto measure = [card, texts]() -> std::optional<int> {
    // An author name that is present but empty takes no line, while one that is absent still takes
    // its 25. cardView makes the same distinction, and the two must agree.
    const bool authorCollapsed = card.authorName && card.authorName->isEmpty();
    int height = stacked(heightOf(texts.pretext)) + stacked(heightOf(texts.title)) +
                 (authorCollapsed ? 0 : kAuthorLine) + stacked(heightOf(texts.text));
    // A value has no gap after it. A title of 20, an absent author name, a text of 40 and one
    // field with a value of 20 come to 25 + 25 + 45 + 23 + 20 = 138.
    for (const CardText& value : texts.values) height += kFieldNameLine + heightOf(value);
    return height;
  };
  auto make = [card, texts, maxWidth] { return cardView(card, texts, maxWidth); };
  return lazy(std::move(make), std::move(measure), std::move(prepare));
}

// A short text only keeps its strings and is laid out when its label is made. From kLongText
// characters on, the background layout starts here, at the width that labelOf later gives the
// label: for a maxWidth of 400 both use 380. The touches are copied into the card before they are
// moved on to the layout.
BXKChatData::CardText BXKChatData::cardText(const QString& text, int maxWidth,
                                            std::vector<Touch> touches) {
  CardText card{text, maxWidth, touches, std::nullopt};
  if (text.size() >= kLongText) {
    card.longText = layOutInBackground(text, maxWidth - kCardTextInset, true, std::move(touches));
  }
  return card;
}

// A long text counts as 0 until its layout has finished, so a height taken before the prepare
// function reports ready is too small.
int BXKChatData::heightOf(const CardText& text) {
  if (!text.longText) return labelHeight(text.text, text.maxWidth);
  const auto& laidOut = *text.longText->laidOut;
  return laidOut ? laidOut->size.height() : 0;
}

// Gives a label from either kind of text. For a short one the links and colours are added here;
// for a long one they went into the background layout with the text. Null with a height of 0 means
// that there is no line to show, and callers pass that on to adopt and stacked without a test.
std::unique_ptr<BXKAttributedLabel> BXKChatData::labelOf(const CardText& text,
                                                         const std::optional<QColor>& color,
                                                         QPoint origin, int* height) {
  *height = 0;
  if (!text.longText) {
    auto label = sharedLabel(text.text, text.maxWidth, color, origin, height);
    if (!label) return label;
    for (const Touch& touch : text.touches) {
      if (touch.link) label->addLinkString(*touch.link, touch.part);
      if (touch.color) colorFirst(*label, touch.part, *touch.color);
    }
    return label;
  }
  const auto& laidOut = *text.longText->laidOut;
  if (!laidOut) return nullptr;
  auto label = std::make_unique<BXKAttributedLabel>();
  // Set while the label is empty: the laid-out runs take the label's colour.
  label->setTextColor(color.value_or(QColor(Qt::black)));
  label->setLaidOutText(*laidOut);
  *height = laidOut->size.height();
  label->setGeometry(origin.x(), origin.y(), text.maxWidth - kCardTextInset, *height);
  return label;
}

// Joins the prepare functions of the long texts into one that calls `ready` once, after the last
// has finished. Short texts are passed over, and three long ones count 3, 2, 1, 0.
BXKChatData::Prepare BXKChatData::prepareAll(const std::vector<const CardText*>& texts) {
  std::vector<Prepare> prepares;
  for (const CardText* text : texts) {
    if (text->longText) prepares.push_back(text->longText->prepare);
  }
  // With nothing to wait for, no callback would ever bring the count to 0 and `ready` would not be
  // called, so an empty function is returned instead.
  if (prepares.empty()) return {};
  return [prepares](const std::function<void()>& ready) {
    // A new count for each call, shared by the callbacks because they can outlive it. It holds the
    // full number before the first prepare starts, so one that finishes at once cannot call
    // `ready` early. The count is a plain number, so the callbacks must all run on one thread.
    const auto left = std::make_shared<size_t>(prepares.size());
    for (const Prepare& prepare : prepares) {
      prepare([left, ready] {
        if (--*left == 0) ready();
      });
    }
  };
}

// All that the bubble needs is read from the message now, so the functions do not refer to it
// later. Without a chat manager the path is empty, and without an entity the duration is 0.
std::shared_ptr<BXKChatData> BXKChatData::createWithVoiceMessage(const BXCMessage& message,
                                                                 int maxWidth) {
  const auto entity = message.entity();
  const auto chat = BXCChatManager::sharedManager();
  const QString path = chat ? bxk::toQString(chat->voiceMessagePathByMessage(message)) : QString();
  const double duration = entity ? entity->duration() : 0;
  const bool isMe = message.isFromMe();
  return lazy(
      [duration, path, isMe, maxWidth] {
        auto bubble = std::make_unique<BXKChatVoiceMessageView>(duration, path, isMe, maxWidth);
        bubble->setGeometry(kLeft, kTop, maxWidth, kVoiceRowHeight);
        Made made;
        // Taken before the move below, after which the unique_ptr would give null. The view owns
        // the bubble, and this pointer only refers to it.
        made.bubble = bubble.get();
        made.view = std::move(bubble);
        return made;
      },
      [] { return std::optional<int>(kVoiceRowHeight); });
}

// Goes down the card with y as the top of the next line, in the order and with the gaps that
// measure in createWithTitle adds up. A change to a line here needs the same change there.
BXKChatData::Made BXKChatData::cardView(const Card& card, const CardTexts& texts, int maxWidth) {
  auto container = std::make_unique<BXKView>();
  int pretext = 0;
  auto pretextLabel = labelOf(texts.pretext, std::nullopt, QPoint(0, 0), &pretext);
  int y = stacked(pretext);

  int title = 0;
  auto titleLabel = labelOf(texts.title, std::nullopt, QPoint(15, y), &title);
  y += stacked(title);

  auto author = std::make_unique<BXKAttributedLabel>();
  author->setGeometry(15, y, maxWidth, 20);
  author->addLinkString(card.authorLink.value_or(QString()), card.authorName.value_or(QString()));
  if (card.authorName && card.authorName->isEmpty()) {
    // The label is kept but given an empty frame, and y stays where it is, so the text moves up
    // into the author's place.
    author->setGeometry(QRect());
  } else {
    y += kAuthorLine;
  }

  int text = 0;
  auto textLabel = labelOf(texts.text, rgb(kSummaryColor), QPoint(15, y), &text);
  y += stacked(text);

  // Value i belongs to field i: createWithTitle adds one text for each field, in the same order.
  for (size_t i = 0; i < card.fields.size(); ++i) {
    auto* const name = new QLabel(container.get());
    // QLabel guesses the format by default and would render markup; as plain text, a field name
    // shows just the characters it has.
    name->setTextFormat(Qt::PlainText);
    name->setText(bxk::toQString(card.fields[i]->name()));
    name->setFont(font14(true));
    name->setGeometry(15, y, maxWidth, 20);
    y += kFieldNameLine;
    int value = 0;
    adopt(labelOf(texts.values[i], std::nullopt, QPoint(15, y), &value), container.get());
    y += value;
  }

  adopt(std::move(pretextLabel), container.get());
  // The bar can only be placed now that y is final. It starts below the pretext and ends at y:
  // with a pretext of 20 and y at 138 it starts at 25 and is 113 high. An entirely empty card
  // would give -5, which the max turns into 0.
  const QRect barFrame(2, pretext + 5, 4, std::max(0, y - pretext - 5));
  auto* const bar = new BXKView(container.get());
  bar->setGeometry(barFrame);
  // The first character is cut off before the hex digits are read, so "#51BCB6" is passed on as
  // "51BCB6". A card without a colour leaves the bar's background unset.
  if (card.color) bar->setBackgroundColor(bxk::colorWithHexString(card.color->mid(1)));
  // The strip fills the space between bar and text: the bar covers x from 2 to 5, the strip from 6
  // to 14, and the labels start at 15. So it covers none of the field labels, which were added to
  // the container before it.
  filledView(barFrame.adjusted(4, 0, 9, 0), 0xF3F5F7, container.get());
  adopt(std::move(titleLabel), container.get());
  adopt(std::move(author), container.get());
  adopt(std::move(textLabel), container.get());
  container->setGeometry(kLeft, kTop, maxWidth, y);
  Made made;
  made.view = std::move(container);
  return made;
}
