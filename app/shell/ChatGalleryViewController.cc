/*
 * Shows the real conversation screen with made-up messages on a page of fixed size. When the view
 * loads, the demo session is set up, the samples are saved to the chat manager's cache, and only
 * then is the chat screen made and pointed at the demo channel. The samples are thus in the cache
 * before the screen is told which channel to show.
 */
#include "app/shell/ChatGalleryViewController.h"

#include <QDateTime>
#include <QWidget>
#include <string>

#include "app/chat/ChatViewController.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/shell/GalleryDemoSession.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Chat/BXCMessage.h"

namespace {

constexpr int kWidth = 760;
constexpr int kHeight = 560;

struct Sample {
  const char* id;
  const char* uid;
  int day;
  int hour;
  int minute;
  uint64_t contentType;
  uint64_t state;
  const char* text;
};

// Rows run in time order: s1 to s3 fall on day 13, s4 to s8 on day 14, so the pane has a change of
// day to show. The uid values must be users of GalleryDemoSession, where u1 is the session's own
// user. Only s7 and s8 have a state other than 0.
constexpr Sample kSamples[] = {
    {"s1", "u2", 13, 17, 40, 1, 0,
     "Morning all, the *build* is green again. Ping [@u3|Bob] for the release notes."},
    {"s2", "u1", 13, 17, 42, 3, 0, "Ann Berg joined the channel"},
    {"s3", "u3", 13, 18, 5, 5, 0, "screenshot.png"},
    {"s4", "u4", 14, 9, 12, 1, 0,
     "Colours for the new banner: #51BCB6 and #F5B623 — see https://design.example/banner"},
    {"s5", "u2", 14, 9, 20, 6, 0, "plan.pdf"},
    {"s6", "u3", 14, 9, 31, 33, 0, "voice"},
    {"s7", "u1", 14, 9, 45, 1, 1, "This one did not go out."},
    {"s8", "u1", 14, 9, 46, 1, 2, "Sending..."},
};

}  // namespace

ChatGalleryViewController::ChatGalleryViewController() = default;

ChatGalleryViewController::~ChatGalleryViewController() = default;

void ChatGalleryViewController::setupUi(QWidget* root) { root->setFixedSize(kWidth, kHeight); }

void ChatGalleryViewController::viewDidLoad() {
  // Has to come before saveMessages: the session's constructor resets the managers and fills their
  // caches, and the messages belong to its channel.
  session_ = std::make_unique<GalleryDemoSession>();
  saveMessages();
  chat_ = Storyboard::main().instantiate(QStringLiteral("ChatViewController"));
  auto* const chat = qobject_cast<ChatViewController*>(chat_.get());
  // If the storyboard yields another type the page stays empty, though chat_ still owns what was
  // made.
  if (!chat) return;
  chat->view()->setParent(view());
  // Set once and without a layout, which is enough because setupUi fixes the page's size.
  chat->view()->setGeometry(view()->rect());
  chat->view()->show();
  chat->resetData(1, QString::fromLatin1(GalleryDemoSession::kChannelID));
}

void ChatGalleryViewController::saveMessages() const {
  const auto chat = BXCChatManager::sharedManager();
  if (!chat) return;
  for (const Sample& sample : kSamples) {
    auto message = BXCMessage::createTextMessageWithToChannel(GalleryDemoSession::kChannelID,
                                                              sample.text, false);
    message->setMessageID(sample.id);
    message->setUid(sample.uid);
    message->setFromType(1);
    message->setContentType(sample.contentType);
    message->setState(sample.state);
    // The time is built in the local zone, so s1 reads 17:40 wherever the gallery runs. The
    // message takes seconds, not milliseconds.
    message->setCreatedAt(static_cast<double>(
        QDateTime(QDate(2026, 12, sample.day), QTime(sample.hour, sample.minute))
            .toSecsSinceEpoch()));
    chat->saveMessageToCache(*message);
  }
}
