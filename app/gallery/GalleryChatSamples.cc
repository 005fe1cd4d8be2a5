/*
 * Writes two fixed tables of made-up messages into the chat cache of the current session. Each
 * table row is a Sample, and save() turns it into a message, sets its fields one by one and stores
 * it under the given channel. The table of every row kind also needs its picture, which is drawn
 * once and stored under the two addresses built from its path. A chat manager has to exist first,
 * so the session calls in here only after it is set up.
 */
#include "app/gallery/GalleryChatSamples.h"

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QTime>

#include "app/gallery/GalleryPictures.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Chat/BXCMessage.h"
#include "cocoa/Utils/BXCUtils.h"

namespace gallery_chat_samples {

namespace {

// These two are not columns of the tables: save() gives them to every message.
constexpr BXCMessageFromType kFromUser = BXCMessageFromTypeUser;
constexpr BXCChannelType kToTypeChannel = BXCChannelTypeChannel;
constexpr BXCMessageContentType kText = BXCMessageContentTypeText;
constexpr BXCMessageContentType kActivity = BXCMessageContentTypeActivity;
constexpr BXCMessageContentType kLink = BXCMessageContentTypeLinkPreview;
constexpr BXCMessageContentType kPicture = BXCMessageContentTypeImage;
constexpr BXCMessageContentType kFile = BXCMessageContentTypeFile;
constexpr BXCMessageContentType kDocument = BXCMessageContentTypeDocument;
constexpr BXCMessageContentType kSnippet = BXCMessageContentTypeSnippet;
constexpr BXCMessageContentType kMail = BXCMessageContentTypeMail;
constexpr BXCMessageContentType kComment = BXCMessageContentTypeComment;
constexpr BXCMessageContentType kCard = BXCMessageContentTypeAttachmentCard;
constexpr BXCMessageContentType kVoice = BXCMessageContentTypeVoice;
constexpr BXCMessageState kFailed = BXCMessageStateFailed;
constexpr BXCMessageState kSending = BXCMessageStateSending;

// One table row. The last three fields may be left out and then mean no entity, no attachment and
// a normal state. Rows are filled by position, so one that sets only the state, such as "s12",
// still has to write the two empty strings before it.
struct Sample {
  const char* id;
  const char* uid;
  int day;
  int hour;
  int minute;
  BXCMessageContentType contentType;
  const char* text;
  const char* entityJSON = "";
  const char* attachmentJSON = "";
  BXCMessageState state = BXCMessageStateNormal;
};

// Has to equal the "path" in the entity of row "s03", since saveEveryRowKind builds the cached
// picture's addresses from it.
constexpr char kPicturePath[] = "files/sunset";

// Rows run in time order over two days, and each id is used once. The uids are users that
// GalleryDemoSession::fillCaches saves, so a new uid needs a user there. Row "s09" comments on
// entity "e2", the file of row "s04". The thumbnail size in "s03" repeats kPictureWidth and
// kPictureHeight. A raw string ends at the first parenthesis followed by a quote, so a JSON value
// that ends in a closing parenthesis needs a custom delimiter.
const Sample kEveryRowKind[] = {
    {"s01", "u2", 13, 17, 40, kText,
     "Morning all, the *build* is green again. Ping [@u3|Bob Stone] about the banner: #51BCB6 "
     "and #F5B623 , see [https://design.example/banner|the draft]."},
    {"s02", "u6", 13, 17, 42, kActivity, "Erin Holt joined the channel"},
    {"s03", "u3", 13, 18, 5, kPicture, "sunset.png",
     R"({"_id": "e1", "name": "sunset.png", "type": 5,
         "addition": {"ext": "png", "path": "files/sunset", "thumb_width": 240,
                      "thumb_height": 150}})"},
    {"s04", "u4", 13, 18, 7, kFile, "plan.pdf",
     R"({"_id": "e2", "name": "plan.pdf", "type": 6,
         "addition": {"ext": "pdf", "size": 482133, "path": "files/plan"}})"},
    {"s05", "u2", 14, 9, 2, kSnippet, "retry.erl",
     R"({"_id": "e3", "name": "retry.erl", "type": 8, "addition": {"ext": "erl"}})"},
    {"s06", "u4", 14, 9, 5, kDocument, "Onboarding checklist",
     R"({"_id": "e4", "name": "Onboarding checklist", "type": 7})"},
    {"s07", "u2", 14, 9, 12, kLink, "Notes are up: https://design.example/notes",
     R"({"_id": "e5", "name": "Release notes for the winter build",
         "addition": {"link": "https://design.example/notes",
                      "summary": "What changed in the winter build: faster sync, new previews."}})"},
    {"s08", "u8", 14, 9, 14, kMail, "",
     R"({"_id": "e6", "addition": {"subject": "Quarterly numbers", "from": "ann@acme.example"}})"},
    {"s09", "u3", 14, 9, 20, kComment, "Looks good, ship it.",
     R"({"_id": "e2", "name": "plan.pdf", "created_by": "u4"})"},
    {"s10", "u8", 14, 9, 25, kCard, "", "",
     R"({"pretext": "Deploy finished", "title": "brixo-web #412",
         "title_link": "https://ci.example/412", "author_name": "Build bot",
         "text": "All checks passed on main.", "color": "#51BCB6",
         "fields": [{"title": "Branch", "value": "main", "short": 1},
                    {"title": "Took", "value": "4 min 12 s", "short": 1}]})"},
    {"s11", "u3", 14, 9, 31, kVoice, "voice", R"({"_id": "v1", "addition": {"duration": 12}})"},
    {"s12", "u1", 14, 9, 45, kText, "This one did not go out.", "", "", kFailed},
    {"s13", "u1", 14, 9, 46, kText, "Sending...", "", "", kSending},
};

// Each row carries markup, a file: link or a path piece in its text, its entity or its attachment,
// across seven content types. The authors are "u2" and "u3", whose own names hold markup in the
// matching team. Keep these strings unescaped: escaping them here would leave the page nothing to
// show.
const Sample kHostile[] = {
    {"h01", "u2", 14, 8, 0, kActivity, "<b>Mallory</b> set the topic: <img src=x>"},
    {"h02", "u2", 14, 8, 1, kText,
     "<b>bold</b> <i>italic</i> <img src=x> <a href=\"file:///etc/passwd\">passwd</a>"},
    {"h03", "u3", 14, 8, 2, kText,
     "[file:///etc/passwd|open me] [@u2|<b>Mallory</b>] [#c2|<img src=x>] "
     "<script>alert(1)</script>"},
    {"h04", "u2", 14, 8, 3, kSnippet, "</pre><script>alert(1)</script>",
     R"({"_id": "x1", "name": "</pre><script>alert(1)</script>", "type": 8})"},
    {"h05", "u3", 14, 8, 4, kFile, "../x",
     R"({"_id": "x2", "name": "../x", "type": 6, "addition": {"ext": "", "size": 12}})"},
    {"h06", "u2", 14, 8, 5, kLink, "<b>see</b> https://evil.example",
     R"({"_id": "x3", "name": "<script>alert(1)</script>",
         "addition": {"link": "file:///etc/passwd", "summary": "<b>not bold</b>"}})"},
    {"h07", "u2", 14, 8, 6, kMail, "",
     R"({"_id": "x4", "addition": {"subject": "<b>Invoice</b>", "from": "<evil@example.com>"}})"},
    {"h08", "u3", 14, 8, 7, kCard, "", "",
     R"({"pretext": "<b>pre</b>", "title": "<i>card</i>", "title_link": "file:///etc/passwd",
         "author_name": "<img src=x>", "text": "</pre><script>alert(1)</script>"})"},
};

// Takes the time as local time, so 17:40 in the table is 17:40 on the clock wherever the gallery
// runs, while the stored seconds differ by time zone. Year and month are fixed; the tables give
// only the day.
double at(int day, int hour, int minute) {
  return static_cast<double>(
      QDateTime(QDate(2026, 12, day), QTime(hour, minute)).toSecsSinceEpoch());
}

// N is deduced from the array, so a table can grow without a count to keep in step.
template <size_t N>
void save(const std::string& channelID, const Sample (&samples)[N]) {
  const auto chat = BXCChatManager::sharedManager();
  // Without a chat manager there is no cache to write to, and the rows are dropped silently.
  if (!chat) return;
  for (const Sample& sample : samples) {
    auto message = BXCMessage::createTextMessageWithToChannel(channelID, sample.text, false);
    message->setMessageID(sample.id);
    message->setUid(sample.uid);
    message->setFromType(kFromUser);
    message->setToType(kToTypeChannel);
    // The message was created as text, whatever its kind; this makes it the kind the row names.
    message->setContentType(sample.contentType);
    message->setEntityJSON(sample.entityJSON);
    message->setAttachmentJSON(sample.attachmentJSON);
    message->setState(sample.state);
    message->setCreatedAt(at(sample.day, sample.hour, sample.minute));
    chat->saveMessageToCache(*message);
  }
}

}  // namespace

void saveEveryRowKind(const std::string& channelID) {
  save(channelID, kEveryRowKind);
  const QImage sky = GalleryPictures::sky(kPictureWidth, kPictureHeight);
  // This address includes the size, so another width or height would give another address, and a
  // row asking for 240 by 150 would miss the picture.
  GalleryPictures::storePicture(QString::fromStdString(BXCThumbURLWithSize(
                                    kPicturePath, "png", kPictureWidth, kPictureHeight)),
                                sky);
  // The full picture's address has no size in it; the same 240 by 150 drawing serves for both.
  GalleryPictures::storePicture(QString::fromStdString(BXCImageURLWithPath(kPicturePath, "png")),
                                sky);
}

// Stores no picture, as the table has no picture row.
void saveHostileRows(const std::string& channelID) { save(channelID, kHostile); }

}  // namespace gallery_chat_samples
