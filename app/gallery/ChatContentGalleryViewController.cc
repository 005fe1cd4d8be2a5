/*
 * Stacks sample message rows down a fixed white page. Helper functions each make one row, some
 * from a message carrying JSON and others from an entity or card filled in directly. Pictures are
 * put into the cache under the addresses derived from their entity before their row is made.
 * viewDidLoad starts the demo session, picks the rows for the chosen page, and place() puts each
 * below the last, with y_ holding the running offset.
 */
#include "app/gallery/ChatContentGalleryViewController.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include "app/chat/BXKChatData.h"
#include "app/chat/ChatTextCellView.h"
#include "app/gallery/GalleryDemoSession.h"
#include "app/gallery/GalleryPictures.h"
#include "cocoa/BXCAttachmentField.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Chat/BXCMessage.h"
#include "cocoa/Utils/BXCUtils.h"

namespace {

constexpr int kWidth = 520;
constexpr int kHeight = 920;
// Rows place their content 23 below their top; the page packs them closer.
constexpr int kOverlap = 11;
// Within the rows' largest picture, so that it shows at this size.
constexpr int kPictureWidth = 240;
constexpr int kPictureHeight = 120;
// Eight frames of 15 hundredths each make a loop of 1.2 seconds.
constexpr int kSunFrames = 8;
constexpr int kSunFrameDelay = 15;  // hundredths of a second

std::shared_ptr<BXKChatData> messageRow(BXCMessageContentType contentType,
                                        const std::string& entityJSON) {
  auto message = BXCMessage::create();
  message->setFromType(BXCMessageFromTypeUser);
  message->setToType(BXCChannelTypeChannel);
  message->setToID(GalleryDemoSession::kChannelID);
  message->setContentType(contentType);
  message->setEntityJSON(entityJSON);
  // Given the full page width of 520, while the rows made directly from entities get kWidth - 73 =
  // 447.
  return BXKChatData::chatDataWithMesage(message, kWidth);
}

std::shared_ptr<BXCEntity> pictureEntity(const char* name, const char* path, const char* ext) {
  const auto entity = BXCEntity::create();
  entity->setName(name);
  entity->setPath(path);
  entity->setExt(ext);
  // The same size goes into thumbnailAddress; change one without the other and the picture is
  // stored under an address that does not match the entity.
  entity->setThumbWidth(kPictureWidth);
  entity->setThumbHeight(kPictureHeight);
  return entity;
}

QString thumbnailAddress(const BXCEntity& entity) {
  return QString::fromStdString(
      BXCThumbURLWithSize(entity.path(), entity.ext(), kPictureWidth, kPictureHeight));
}

QString fullAddress(const BXCEntity& entity) {
  return QString::fromStdString(BXCImageURLWithPath(entity.path(), entity.ext()));
}

// The picture comes from the picture cache, where the service's would be.
std::shared_ptr<BXKChatData> pictureRow() {
  const auto entity = pictureEntity("sunset.png", "files/sunset-wide", "png");
  const QImage sky = GalleryPictures::sky(kPictureWidth, kPictureHeight);
  // Stored under both addresses and before the row is built, so a lookup of either size finds it
  // without the service.
  GalleryPictures::storePicture(thumbnailAddress(*entity), sky);
  GalleryPictures::storePicture(fullAddress(*entity), sky);
  return BXKChatData::dataWithUploadedImage(entity, kWidth - 73);
}

std::shared_ptr<BXKChatData> movingPictureRow() {
  const auto entity = pictureEntity("sun.gif", "files/sun-moving", "gif");
  const QByteArray gif = GalleryPictures::animatedGif(
      GalleryPictures::sunFrames(kPictureWidth, kPictureHeight, kSunFrames), kSunFrameDelay);
  // The encoded bytes are stored rather than a decoded image, which would keep a single frame.
  GalleryPictures::storeAnimation(thumbnailAddress(*entity), gif);
  GalleryPictures::storeAnimation(fullAddress(*entity), gif);
  return BXKChatData::dataWithUploadedImage(entity, kWidth - 73);
}

std::shared_ptr<BXKChatData> fileRow() {
  // The line break inside the raw string falls between two JSON members, where white space is
  // allowed.
  return messageRow(BXCMessageContentTypeFile, R"({"_id": "f1", "name": "plan.pdf", "type": 1,
                          "addition": {"ext": "pdf", "size": 482133, "path": "files/plan"}})");
}

std::shared_ptr<BXKChatData> linkRow() {
  const auto entity = BXCEntity::create();
  entity->setName("Release notes for the winter build");
  entity->setPublicURL("https://design.example/notes");
  // The outer spaces and the line break belong to the sample; tidying them changes what the row is
  // given.
  entity->setSummary("  What changed in the winter build:\nfaster sync, new file previews.  ");
  return BXKChatData::createWithParsedURL(
      entity, QStringLiteral("Notes are up: https://design.example/notes"), kWidth - 73);
}

std::shared_ptr<BXKChatData> mailRow() {
  const auto entity = BXCEntity::create();
  entity->setEntityID("m1");
  entity->setSubject("Quarterly numbers");
  entity->setFrom("ann@acme.example");
  return BXKChatData::createWithMail(entity, kWidth - 73);
}

std::shared_ptr<BXKChatData> cardRow() {
  BXKChatData::Card card;
  card.pretext = QStringLiteral("Deploy finished");
  card.title = QStringLiteral("brixo-web #412");
  card.titleLink = QStringLiteral("https://ci.example/412");
  card.authorName = QStringLiteral("Build bot");
  card.text = QStringLiteral("All checks passed on main.");
  card.color = QStringLiteral("#51BCB6");
  card.fields = {BXCAttachmentField::createWithName("Branch", "main", true),
                 BXCAttachmentField::createWithName("Took", "4 min 12 s", true)};
  return BXKChatData::createWithTitle(card, kWidth - 73);
}

}  // namespace

ChatContentGalleryViewController::ChatContentGalleryViewController(Page page) : page_(page) {}

// Defined here, where GalleryDemoSession is a complete type that unique_ptr can delete.
ChatContentGalleryViewController::~ChatContentGalleryViewController() = default;

void ChatContentGalleryViewController::setupUi(QWidget* root) {
  root->setFixedSize(kWidth, kHeight);
  root->setAutoFillBackground(true);
  QPalette palette = root->palette();
  palette.setColor(QPalette::Window, Qt::white);
  root->setPalette(palette);
}

void ChatContentGalleryViewController::viewDidLoad() {
  // Made before any row, since the rows below name its channel and one looks a user up in the
  // cache.
  session_ = std::make_unique<GalleryDemoSession>();
  if (page_ == Page::Pictures) {
    place(movingPictureRow());
    place(pictureRow());
    place(fileRow());
    return;
  }
  place(linkRow());
  place(pictureRow());
  place(fileRow());
  place(messageRow(BXCMessageContentTypeDocument,
                   R"({"_id": "d1", "name": "Onboarding checklist"})"));
  place(mailRow());
  // The manager may be null, in which case the comment row is given a null user instead.
  const auto users = BXCUserManager::defaultManager();
  place(BXKChatData::dataWithCommentContent(
      QStringLiteral("Looks good, ship it."), QStringLiteral("plan.pdf"),
      users ? users->fetchUserFromCacheByUID("u4") : nullptr, nullptr, kWidth - 73));
  place(cardRow());
  // The three voice rows differ only in id and duration.
  place(messageRow(BXCMessageContentTypeVoice, R"({"_id": "v1", "addition": {"duration": 3}})"));
  place(messageRow(BXCMessageContentTypeVoice, R"({"_id": "v2", "addition": {"duration": 25}})"));
  place(messageRow(BXCMessageContentTypeVoice, R"({"_id": "v3", "addition": {"duration": 59}})"));
}

void ChatContentGalleryViewController::place(const std::shared_ptr<BXKChatData>& row) {
  // A row without a view is skipped with y_ unchanged, so it leaves no gap.
  if (!row || !row->view()) return;
  // The cell hands the content back to its row before the page goes.
  auto* const cell = new ChatTextCellView(view());
  // QRect::bottom() is one less than top plus height, hence the + 1. With a bottom of 122 the
  // height is 112: a first cell starts at -11 and is 123 high, y_ becomes 112, and the next cell
  // starts at 101, overlapping the first by 11.
  const int height = row->view()->geometry().bottom() + 1 - kOverlap;
  cell->setGeometry(0, y_ - kOverlap, kWidth, height + kOverlap);
  cell->setChatData(row);
  y_ += height;
}
