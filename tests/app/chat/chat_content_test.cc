/*
 * Checks what chat rows show below the sender line: voice bubbles, pictures, files, cards, mails,
 * link previews and comments. Tests make a row from a message, an entity or a card, then look at
 * the geometry, text and clicks of the view it builds on demand. Recorder stands in for the chat
 * view and keeps delegate calls in order, while UrlSink catches opened addresses. Picture tests
 * run against the local test service and the shared image cache, where downloads and decodes end
 * later, so they wait for a state before checking it. Some tests swap the process-wide service
 * configuration and must put it back.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/BXKChatData.h"
#include "app/chat/BXKChatDataDelegate.h"
#include "app/chat/BXKChatVoiceMessageView.h"
#include "app/chat/BXKImageView.h"
#include "app/chat/ChatVoicePlayer.h"
#include "app/gallery/GalleryPictures.h"
#include "app/kit/Accessibility.h"
#include "app/kit/BXKImageCache.h"
#include "app/kit/BXKMovingPicture.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/BXKWebImageDownloader.h"
#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/Views/BXKTableRowView.h"
#include "app/kit/Views/BXKView.h"
#include "cocoa/BXCAttachmentField.h"
#include "cocoa/BXCAudioHelper.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCUser.h"
#include "cocoa/Chat/BXCMessage.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/utils/json.h"
#include "core/utils/json_writer.h"
#include "core/utils/service_config.h"
#include "tests/app/support/app_session_fixture.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/decode_watch.h"
#include "tests/app/support/url_sink.h"
#include "tests/app/support/widget_pixels.h"
#include "tests/support/test_environment.h"

namespace brixo::test {
namespace {

// The width of a row's content. Rows made by chatDataWithMesage get the whole row's width instead,
// which is 73 more: 427 + 73 = 500.
constexpr int kWidth = 427;

// Compares a rendering with the picture kept in tests/fixtures/looks, allowing
// a step of antialiasing per channel; BRIXO_KEEP_LOOKS=1 keeps a new one.
void ExpectLooksLikeReference(const QImage& rendered, const char* name) {
  const QString path =
      QString::fromStdString(TestSourceDir() + "/fixtures/looks/") + name + QStringLiteral(".png");
  // Both pictures are brought to one format, so that the channels compare like with like.
  const QImage actual = rendered.convertToFormat(QImage::Format_ARGB32);
  // Saved before the reference is loaded, so a run that keeps a new picture compares it with
  // itself.
  if (!qEnvironmentVariableIsEmpty("BRIXO_KEEP_LOOKS")) actual.save(path);
  const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32);
  // A reference that is not there loads as an empty image and fails here, before any pixel is read
  // outside it.
  ASSERT_EQ(actual.size(), expected.size()) << name;
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      const QRgb a = actual.pixel(x, y);
      const QRgb e = expected.pixel(x, y);
      // The largest difference among the four channels: colours that differ by 3, 0, 9 and 0 give
      // 9, one more than allowed.
      const int step = std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                 std::abs(qBlue(a) - qBlue(e)), std::abs(qAlpha(a) - qAlpha(e))});
      // ASSERT ends the comparison at the first pixel that differs, instead of reporting each one.
      ASSERT_LE(step, 8) << name << " at " << x << "," << y;
    }
  }
}

// Serves as delegate of a bubble and of a row. Calls from rows start with "row", so one list shows
// both who called and in what order.
class Recorder : public BXKChatVoiceMessageViewDelegate, public BXKChatDataDelegate {
 public:
  void chatVoiceMessageViewShouldPlayVoice(BXKChatVoiceMessageView& view,
                                           const QString& path) override {
    calls.push_back(QStringLiteral("play ") + path);
    (void)view;
  }
  void chatVoiceMessageViewShouldStopPlaying(BXKChatVoiceMessageView& /*view*/) override {
    calls.push_back(QStringLiteral("stop"));
  }
  void shouldPlayVoiceMessage(BXKChatData& /*chatData*/, const QString& path) override {
    calls.push_back(QStringLiteral("row play ") + path);
  }
  void chatDataShouldStopPlayingVoiceMessage(BXKChatData& /*chatData*/) override {
    calls.push_back(QStringLiteral("row stop"));
  }
  void didSelectEntityMessage(BXKChatData& /*chatData*/,
                              std::shared_ptr<BXCEntity> entity) override {
    // A null entity is written down without an id instead of being followed.
    calls.push_back(QStringLiteral("entity ") +
                    (entity ? QString::fromStdString(entity->entityID()) : QString()));
  }
  std::vector<QString> calls;
};

QImage Filled(QSize size, Qt::GlobalColor color) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

// Mouse events land on whole pixels, so the point is rounded.
void ClickAt(QWidget& widget, QPointF point) {
  QTest::mouseClick(&widget, Qt::LeftButton, {}, point.toPoint());
}

// A link that wraps has several rectangles. The centre of the first lies on the link, while the
// centre of them all might not. The link must have at least one.
QPointF LinkCentre(const BXKAttributedLabel::LinkInfo& link) { return link.rects.front().center(); }

template <typename T>
T* ChildAt(QWidget* parent, int index) {
  // Counts only direct children of type T, in the order of the child list: index 1 gives the
  // second. The counter moves only when the cast succeeds, and too few children give null.
  int seen = 0;
  for (QObject* child : parent->children()) {
    if (auto* const widget = qobject_cast<T*>(child); widget && seen++ == index) return widget;
  }
  return nullptr;
}

class ChatContentTest : public AppTest {};

// The expected widths follow two rules. Up to ten seconds they are 60 plus 6 a second: 3 gives 78
// and 10 gives 120. Beyond that they are 160 plus 8 for each full ten seconds: 19 gives 168, 25
// gives 176 and 59 gives 200.
TEST_F(ChatContentTest, VoiceBubblesGrowWithTheLength) {
  struct Case {
    double seconds;
    int bubble;
    int text;
  };
  // 10 and 10.5 lie on either side of the change of rule, 19 and 20 on either side of a step.
  for (const Case& c : {Case{3, 78, 30}, Case{10, 120, 38}, Case{10.5, 168, 38}, Case{19, 168, 38},
                        Case{20, 176, 38}, Case{25, 176, 38}, Case{59, 200, 38}}) {
    SCOPED_TRACE(c.seconds);
    BXKChatVoiceMessageView view(c.seconds, QString(), true);
    EXPECT_EQ(view.voiceButton()->geometry(), QRect(0, 0, c.bubble, 44));
    // The length stands 8 to the right of the bubble, so it moves as the bubble grows.
    EXPECT_EQ(view.durationLabel()->geometry(), QRect(c.bubble + 8, 18, c.text, 30));
    EXPECT_EQ(view.durationLabel()->text(), QString::number(c.seconds) + QStringLiteral("''"));
  }
  const auto message = BXCMessage::create();
  message->setEntityJSON(R"({"_id": "v1", "addition": {"duration": 8}})");
  const auto row = BXKChatData::createWithVoiceMessage(*message, kWidth);
  auto* const bubble = dynamic_cast<BXKChatVoiceMessageView*>(row->view());
  ASSERT_NE(bubble, nullptr);
  EXPECT_EQ(bubble->geometry(), QRect(73, 23, kWidth, 50));
  // Eight seconds: 60 + 8 * 6 = 108.
  EXPECT_EQ(bubble->voiceButton()->width(), 108);

  const auto recorder = std::make_shared<Recorder>();
  row->setDelegate(recorder);
  // The first click plays and the second stops. The entity names no sound file, so the path after
  // "row play" is empty.
  ClickAt(*bubble->voiceButton(), QPointF(10, 10));
  ClickAt(*bubble->voiceButton(), QPointF(10, 10));
  EXPECT_EQ(recorder->calls,
            (std::vector<QString>{QStringLiteral("row play "), QStringLiteral("row stop")}))
      << "the row relays its bubble to the chat view";
}

TEST_F(ChatContentTest, AVeryLongVoiceMessageDrawsTheWidestBubbleTheRowAllows) {
  // The second value is the largest 32-bit int, where a width worked out from the length would
  // overflow first.
  for (const char* seconds : {"10000000", "2147483647"}) {
    SCOPED_TRACE(seconds);
    const auto message = BXCMessage::create();
    message->setEntityJSON(std::string(R"({"_id": "v1", "addition": {"duration": )") + seconds +
                           "}}");
    const auto row = BXKChatData::createWithVoiceMessage(*message, kWidth);
    auto* const bubble = dynamic_cast<BXKChatVoiceMessageView*>(row->view());
    ASSERT_NE(bubble, nullptr);
    const QPixmap& picture = bubble->voiceButton()->image();
    EXPECT_LE(picture.width(), kWidth);
    // Four bytes a pixel. The product is taken in 64 bits, so that a huge picture cannot wrap
    // round to a small number and pass.
    EXPECT_LT(qint64(picture.width()) * picture.height() * 4, 1 << 20) << "a picture under 1 MB";
    // 200 is the width for 59 seconds, so the limit for long messages lies between that and the
    // row's width.
    EXPECT_GT(bubble->voiceButton()->width(), 200) << "wider than a minute's bubble";
    EXPECT_EQ(bubble->durationLabel()->text(), QString::fromLatin1(seconds) + QStringLiteral("''"));
    EXPECT_LE(bubble->durationLabel()->geometry().right(), kWidth) << "the length stays in the row";
  }
}

TEST_F(ChatContentTest, ALengthNoRecordingHasIsClampedToWhatTheLabelShows) {
  // Converting infinity, NaN or a double outside the range of int to int is undefined in C++, so
  // the length has to be clamped first. NaN and negative lengths show as 0, too large ones as the
  // largest int.
  const struct {
    double duration;
    const char* shown;
  } cases[] = {{1e300, "2147483647''"},
               {std::numeric_limits<double>::infinity(), "2147483647''"},
               {-1e300, "0''"},
               {-3, "0''"},
               {std::numeric_limits<double>::quiet_NaN(), "0''"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.duration);
    BXKChatVoiceMessageView bubble(c.duration, QString(), false, kWidth);
    // 60 is the width left for a length of zero.
    EXPECT_GE(bubble.voiceButton()->width(), 60) << "a bubble to click";
    EXPECT_EQ(bubble.durationLabel()->text(), QString::fromLatin1(c.shown));
    EXPECT_LE(bubble.durationLabel()->geometry().right(), kWidth);
  }
}

// An activity, a comment or a card as long as a long message is laid out as one is:
// off the GUI thread, one line high until then, then whole.
TEST_F(ChatContentTest, LongTextsOfEveryRowKindAreLaidOutOffTheGuiThread) {
  QString text;
  while (text.size() < BXKChatData::kLongText * 4) text += QStringLiteral("*many* words ");
  // Closes the text with a word found nowhere else in it. A label that ends with "words end"
  // therefore holds the text to its last character.
  text += QStringLiteral("end");
  const std::string long_ = text.toStdString();
  const Json file = {{"_id", "f1"}, {"name", "notes.txt"}, {"type", 6}};
  struct Case {
    const char* kind;
    uint64_t contentType;
    Json entity;
    Json attachment;
    // Part of the address of a link the long text keeps; the mail's needs a
    // session to be whole.
    const char* link = nullptr;
  };
  // The number after each kind is the raw content type. The message text is long in each case;
  // cards and mails also carry the long text in the one field they are named after.
  const std::vector<Case> cases = {
      {"activity", 3, file, {}},
      {"comment", 22, file, {}},
      {"card text", 32, file, {{"title", "card"}, {"text", long_}}},
      {"card pretext", 32, file, {{"pretext", long_}}},
      {"card title",
       32,
       file,
       {{"title", long_}, {"title_link", "https://a.test/"}},
       "https://a.test/"},
      {"card field", 32, file, {{"fields", {{{"title", "f"}, {"value", long_}}}}}},
      {"mail subject",
       12,
       {{"_id", "m1"}, {"addition", {{"subject", long_}, {"from", "a@a.test"}}}},
       {},
       ""},
      {"mail sender", 12, {{"_id", "m1"}, {"addition", {{"subject", "s"}, {"from", long_}}}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const auto message = BXCMessage::create();
    message->setFromType(BXCMessageFromTypeUser);
    message->setContentType(static_cast<BXCMessageContentType>(c.contentType));
    message->setText(long_);
    message->setEntityJSON(json::Write(c.entity));
    // Kinds without an attachment leave this value null, and their message gets none.
    if (!c.attachment.is_null()) message->setAttachmentJSON(json::Write(c.attachment));
    const auto row = BXKChatData::chatDataWithMesage(message, kWidth + 73);
    ASSERT_NE(row, nullptr);
    const std::optional<int> first = row->contentHeight();
    ASSERT_TRUE(first.has_value());
    // This first height is read before the wait below lets results from other threads in, so it
    // has to be that of the short form.
    EXPECT_LT(*first, 100) << "nothing is laid out on the GUI thread";
    // Asks again until the height is that of the whole text, far beyond the limit of 100 checked
    // above.
    ASSERT_TRUE(WaitFor([&] { return row->contentHeight().value_or(0) > 1000; }));
    ASSERT_NE(row->view(), nullptr);
    bool whole = false;
    for (auto* const label : row->view()->findChildren<BXKAttributedLabel*>()) {
      // Passes over the row's other labels, such as titles and senders with short texts.
      if (!label->stringValue().endsWith(QStringLiteral("words end"))) continue;
      whole = true;
      if (!c.link) continue;
      const auto links = label->hyperlinkInfos();
      ASSERT_TRUE(links && !links->empty());
      EXPECT_TRUE(links->front().url.contains(QLatin1String(c.link)))
          << links->front().url.toStdString();
    }
    // The view may itself be the label, and findChildren() looks only below the widget it is
    // called on.
    if (auto* const label = qobject_cast<BXKAttributedLabel*>(row->view())) {
      whole = whole || label->stringValue().endsWith(QStringLiteral("words end"));
    }
    EXPECT_TRUE(whole) << "the whole text shows once laid out";
  }
}

// Two bubbles, each with its own path, share one recorder, so the order of their calls can be
// checked.
TEST_F(ChatContentTest, OneBubblePlaysAtATime) {
  const auto recorder = std::make_shared<Recorder>();
  BXKChatVoiceMessageView a(3, QStringLiteral("/a.amr"), true);
  BXKChatVoiceMessageView b(4, QStringLiteral("/b.amr"), false);
  a.setDelegate(recorder);
  b.setDelegate(recorder);
  // A bubble at rest shows the last of its frames; kept here to compare with after the stop.
  const QImage lastFrame = b.speakerImageView()->animationImages().back();

  ClickAt(*a.voiceButton(), QPointF(10, 10));
  ClickAt(*b.voiceButton(), QPointF(10, 10));
  // Starting b halts a without a "stop" call: the list holds just the two plays, so the delegate
  // must take a new play as the end of the old one.
  EXPECT_FALSE(a.isAnimating());
  EXPECT_TRUE(b.isAnimating());
  EXPECT_EQ(recorder->calls,
            (std::vector<QString>{QStringLiteral("play /a.amr"), QStringLiteral("play /b.amr")}));

  // A click on the bubble that is playing stops it, and this time the delegate is told.
  ClickAt(*b.voiceButton(), QPointF(10, 10));
  EXPECT_FALSE(b.isAnimating());
  EXPECT_EQ(recorder->calls.back(), QStringLiteral("stop"));

  ClickAt(*b.voiceButton(), QPointF(10, 10));
  recorder->calls.clear();
  // Posted when playback ends. The bubble has just been started again and the list cleared, so a
  // call found below could come only from this notice.
  ScreenNotificationCenter::defaultCenter().post(kBXKChatVoiceMessageViewStopAnimating);
  EXPECT_FALSE(b.isAnimating());
  EXPECT_EQ(b.speakerImageView()->image(), lastFrame);
  EXPECT_TRUE(recorder->calls.empty()) << "the end of playback tells no delegate";
}

// Playback runs through GStreamer into a sink that drops the sound.
class ChatVoicePlayerTest : public AppTest {
 protected:
  // Counts the notices that tell bubbles to stop, which is how the player reports an end or a
  // failure. The changed configuration is installed before a player is made.
  void SetUp() override {
    AppTest::SetUp();
    if (HasFatalFailure()) return;
    auto config = std::make_shared<ServiceConfig>(*TestServiceConfig());
    // fakesink drops the data it gets; with sync=true it does so at the pace of the clock, so a
    // sound takes its real time.
    config->Set("audio_sink", "fakesink sync=true", "test");
    ServiceConfig::Install(config);
    stops_ = ScreenNotificationCenter::defaultCenter().addObserver(
        kBXKChatVoiceMessageViewStopAnimating, [this](const Notification&) { ++stopped_; });
  }
  void TearDown() override {
    // The configuration is shared by the process, so the usual one is put back for later tests.
    ServiceConfig::Install(TestServiceConfig());
    AppTest::TearDown();
  }

  // The number of stop notices seen so far. Tests that cause several runs set it back to 0
  // themselves.
  int stopped_ = 0;
  ScreenNotificationCenter::Token stops_;
};

TEST_F(ChatVoicePlayerTest, TheHelperComesOnFirstUseAndKeepsNoPath) {
  ChatVoicePlayer player;
  EXPECT_EQ(player.audioHelper(), nullptr);
  // Even stop() makes the helper, though nothing is playing.
  player.stop();
  BXCAudioHelper* const helper = player.audioHelper();
  ASSERT_NE(helper, nullptr);
  EXPECT_DOUBLE_EQ(helper->recordDuration(), 59.1);
  // An empty path neither starts playback nor posts a stop, and the helper made before is used
  // again.
  player.play(QString());
  EXPECT_EQ(player.audioHelper(), helper);
  EXPECT_FALSE(helper->isPlaying());
  EXPECT_EQ(stopped_, 0);
}

TEST_F(ChatVoicePlayerTest, AFileThatCannotPlayStopsEveryBubbleOnce) {
  QTemporaryDir folder;
  const QString refused = folder.filePath(QStringLiteral("refused.amr"));
  QFile file(refused);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The file exists but holds no sound, so it fails later than a missing one. The two paths of the
  // loop cover both kinds of failure.
  file.write("not a voice file");
  file.close();
  for (const QString& path : {folder.filePath(QStringLiteral("missing.amr")), refused}) {
    SCOPED_TRACE(path.toStdString());
    ChatVoicePlayer player;
    BXKChatVoiceMessageView bubble(3, path, true);
    // The bubble has no delegate: the click only starts its animation, and the test calls the
    // player itself.
    ClickAt(*bubble.voiceButton(), QPointF(10, 10));
    ASSERT_TRUE(bubble.isAnimating());
    stopped_ = 0;
    player.play(path);
    ASSERT_TRUE(WaitFor([&] { return stopped_ > 0; }));
    // Lets a second notice arrive, if there were one, before the count is checked.
    DrainEvents();
    EXPECT_EQ(stopped_, 1);
    EXPECT_FALSE(bubble.isAnimating());
  }
}

// The order seen is frame 1, 2, then 0 again, and stopping shows frame 2. Three colours make it
// clear which frame is up.
TEST_F(ChatContentTest, AnimationStepsThroughTheFramesAndStopsOnTheLast) {
  BXKImageView view;
  const std::vector<QImage> frames{Filled({2, 2}, Qt::red), Filled({2, 2}, Qt::green),
                                   Filled({2, 2}, Qt::blue)};
  view.setAnimationImages(frames);
  view.setAnimationDuration(0.03);
  view.startAnimating();
  EXPECT_EQ(view.image(), frames[1]) << "the second frame shows at once";
  // If this started over or took another step, the picture would move on from frame 1.
  view.startAnimating();
  EXPECT_EQ(view.image(), frames[1]) << "a second start changes nothing";
  ASSERT_TRUE(WaitFor([&] { return view.image() == frames[2]; }));
  ASSERT_TRUE(WaitFor([&] { return view.image() == frames[0]; }));
  view.stopAnimating();
  EXPECT_FALSE(view.isAnimating());
  EXPECT_EQ(view.image(), frames[2]);
}

TEST_F(ChatContentTest, AMovingPicturePlaysWhileShownAndRestsWhileHidden) {
  // The same bytes serve twice below: decoded as the still picture, and as they are for the movie.
  const QByteArray gif = GalleryPictures::animatedGif(GalleryPictures::sunFrames(30, 20, 3), 2);
  QWidget window;
  window.resize(60, 40);
  auto* const view = new BXKImageView(&window);
  view->setGeometry(0, 0, 30, 20);
  view->setPicture(BXKWebImage{QImage::fromData(gif, "GIF"), gif});
  // The window is not shown yet, so there is nothing to play for.
  EXPECT_FALSE(view->isPlayingMovie()) << "nobody sees it yet";
  window.show();
  ASSERT_TRUE(WaitFor([&] { return view->isPlayingMovie(); }));
  const QImage first = view->grab().toImage();
  // Two grabs that differ prove that the frames move on; isPlayingMovie() alone would not.
  EXPECT_TRUE(WaitFor([&] { return view->grab().toImage() != first; }));
  window.hide();
  EXPECT_FALSE(view->isPlayingMovie());

  // A picture without movie bytes replaces the movie. Showing the window again must not bring the
  // old one back.
  view->setPicture(BXKWebImage{Filled({4, 4}, Qt::red), {}});
  window.show();
  EXPECT_FALSE(view->isPlayingMovie());
  EXPECT_EQ(view->image().pixelColor(0, 0), QColor(Qt::red));
}

// The movie is 120 by 80 and the view 60 by 40, so frames decoded at their own size would be told
// apart by the recorded sizes.
TEST_F(ChatContentTest, AMovingPicturesFramesAreDecodedOnAWorkerAtTheViewsSize) {
  const QByteArray gif = GalleryPictures::animatedGif(GalleryPictures::sunFrames(120, 80, 3), 2);
  QWidget window;
  auto* const view = new BXKImageView(&window);
  view->setGeometry(0, 0, 60, 40);
  const QSize drawn = view->drawnSize();
  const DecodeWatch decodes;
  // The still is plain red, unlike the movie's frames, so a pixel that is not red shows that a
  // decoded frame has taken its place.
  view->setPicture(BXKWebImage{Filled(drawn, Qt::red), gif});
  window.show();
  // The movie has three frames, so a fourth decode belongs to the second pass.
  ASSERT_TRUE(WaitFor([&] { return decodes.count() >= 4; })) << "more than one pass";
  EXPECT_EQ(decodes.onMainThread(), 0);
  for (const QSize& size : decodes.sizes()) EXPECT_EQ(size, drawn);
  EXPECT_EQ(view->image().size(), drawn);
  EXPECT_NE(view->image().pixelColor(0, 0), QColor(Qt::red)) << "a frame of the movie shows";
}

// The GIF as `convert -loop passes` writes it: without a loop count for one
// pass, else the count of passes after the first (0 for ever).
QByteArray WithPasses(QByteArray gif, int passes) {
  // The length is passed because the block contains zero bytes, where a plain C string would end.
  // It is 3 bytes, the 11 of the name and 5 more: 19.
  const QByteArray looping("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  // The block must be in the GIF with a count of zero, as only that form is searched for.
  const qsizetype at = gif.indexOf(looping);
  if (passes == 1) return gif.remove(at, looping.size());
  // The count's low byte follows 3 + 11 + 2 = 16 bytes. Two passes are written as 1, and 0 stays 0
  // for ever. One byte is enough for up to 256 passes.
  gif[at + 16] = static_cast<char>(passes == 0 ? 0 : passes - 1);
  return gif;
}

TEST_F(ChatContentTest, AMovingPicturePlaysThePassesItsLoopCountAsks) {
  const QByteArray gif = GalleryPictures::animatedGif(GalleryPictures::sunFrames(30, 20, 3), 1);
  struct Case {
    int passes;  // 0: for ever
    int frames;
  };
  // Three frames a pass: one pass shows 3 and two show 6. Ten frames lie beyond three passes,
  // which is taken as going on for ever.
  for (const Case& c : {Case{1, 3}, Case{2, 6}, Case{0, 10}}) {
    SCOPED_TRACE(c.passes);
    BXKMovingPicture movie(WithPasses(gif, c.passes), QSize(30, 20));
    // Connected before the movie is let run, so that the first frame is counted too.
    QSignalSpy shown(&movie, &BXKMovingPicture::frameChanged);
    movie.setPaused(false);
    if (c.passes == 0) {
      EXPECT_TRUE(WaitFor([&] { return shown.count() >= c.frames; }));
      EXPECT_TRUE(movie.isRunning());
      continue;
    }
    ASSERT_TRUE(WaitFor([&] { return !movie.isRunning(); })) << "it stops";
    EXPECT_EQ(shown.count(), c.frames);
    // Pausing and going on, as hiding and showing the view would do, must not start the passes
    // again.
    movie.setPaused(true);
    movie.setPaused(false);
    DrainEvents();
    EXPECT_FALSE(movie.isRunning()) << "shown again, it stays on its last frame";
    EXPECT_EQ(shown.count(), c.frames);
  }
}

// A moving picture with frames too large to decode in time plays as its
// still first frame.
TEST_F(ChatContentTest, AMovingPictureOfHugeFramesIsAStill) {
  // Each frame has 2100 * 2000 = 4.2 million pixels. It is a still even when asked for at 60 by
  // 40, so the size of the frames decides and not the size drawn.
  const QByteArray huge =
      GalleryPictures::animatedGif(GalleryPictures::sunFrames(2100, 2000, 2), 2);
  const QByteArray small = GalleryPictures::animatedGif(GalleryPictures::sunFrames(30, 20, 2), 2);
  EXPECT_FALSE(BXKWebImage::decode(huge, BXKWebImageDownloader::kMaxPixels, {60, 40}).isAnimated());
  // With an empty target size the picture keeps its own, 30 by 20.
  const BXKWebImage moving = BXKWebImage::decode(small, BXKWebImageDownloader::kMaxPixels, {});
  EXPECT_TRUE(moving.isAnimated());
  EXPECT_EQ(moving.image.size(), QSize(30, 20));
}

TEST_F(ChatContentTest, TheGrayBezelFramesThePictureInsideItsCorners) {
  BXKImageView view;
  view.resize(40, 30);
  view.setScaling(BXKImageView::Scaling::kFill);
  view.setImage(Filled({4, 4}, Qt::white));
  view.setCornerRadius(5);
  // Rendered once without and once with the bezel, all else being equal, so the two can be
  // compared.
  const QImage plain = RenderOwnPixels(view);
  view.setGrayBezel(true);
  const QImage framed = RenderOwnPixels(view);
  // The middle of the top edge, well away from the rounded corners.
  EXPECT_EQ(plain.pixelColor(20, 0), QColor(Qt::white));
  const QColor edge = framed.pixelColor(20, 0);
  // In a grey, red and blue are the same.
  EXPECT_EQ(edge.red(), edge.blue());
  EXPECT_LT(edge.red(), 0xE0) << "a grey line on the top edge";
  EXPECT_EQ(framed.pixelColor(20, 15), QColor(Qt::white)) << "the picture inside stays";
  EXPECT_EQ(qAlpha(framed.pixel(0, 0)), 0) << "outside the rounded corner";
}

TEST_F(ChatContentTest, DoubleClickOpensTheFullPictureElseTheThumbnail) {
  QTemporaryDir folder;
  const QString original = folder.filePath(QStringLiteral("full.png"));
  const QString thumb = folder.filePath(QStringLiteral("thumb.png"));
  // Both files have to exist, because the view passes over an original that is not on disk.
  ASSERT_TRUE(Filled({4, 4}, Qt::red).save(original));
  ASSERT_TRUE(Filled({4, 4}, Qt::red).save(thumb));
  struct Case {
    QString original, thumb, opened;
  };
  // In order: both files there, the original gone from disk, no original set, and neither set,
  // which opens nothing.
  for (const Case& c : {Case{original, thumb, original},
                        Case{folder.filePath(QStringLiteral("gone.png")), thumb, thumb},
                        Case{QString(), thumb, thumb}, Case{QString(), QString(), QString()}}) {
    SCOPED_TRACE(c.original.toStdString());
    // Made anew for each case, so its list starts empty.
    UrlSink sink;
    BXKImageView view;
    view.resize(40, 40);
    view.setOriginalPath(c.original);
    view.setThumbPath(c.thumb);
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(5, 5));
    if (c.opened.isEmpty()) {
      EXPECT_TRUE(sink.opened.empty());
    } else {
      EXPECT_EQ(sink.opened, (std::vector<QUrl>{QUrl::fromLocalFile(c.opened)}));
    }
  }
}

TEST_F(ChatContentTest, DragOutWritesASafelyNamedPng) {
  BXKImageView view;
  view.resize(240, 120);
  // Twice the view's size in each direction. The picture under the pointer is scaled to 240 by 120
  // and half transparent, while the file written keeps 480 by 240.
  view.setImage(Filled({480, 240}, Qt::red));
  const QPixmap pixmap = view.dragPixmap();
  EXPECT_EQ(pixmap.size(), QSize(240, 120));
  EXPECT_NEAR(pixmap.toImage().pixelColor(10, 10).alphaF(), 0.5, 0.02);

  struct Case {
    QString name, file;
  };
  // Only the last part of a path is kept, so a name cannot lead out of the folder. Line breaks and
  // tabs are dropped. A name with nothing usable left, such as "..", becomes image.png.
  for (const Case& c : {Case{QStringLiteral("../evil.png"), QStringLiteral("evil.png")},
                        Case{QStringLiteral("a/b"), QStringLiteral("b")},
                        Case{QString(), QStringLiteral("image.png")},
                        Case{QStringLiteral(".."), QStringLiteral("image.png")},
                        Case{QStringLiteral("x\ny\t.png"), QStringLiteral("xy.png")}}) {
    SCOPED_TRACE(c.name.toStdString());
    view.setImageName(c.name);
    const auto data = view.dragMimeData();
    ASSERT_EQ(data->urls().size(), 1);
    const QFileInfo file(data->urls().front().toLocalFile());
    EXPECT_EQ(file.fileName(), c.file);
    // Cuts the last part off the folder's path, as /tmp/abc to /tmp, so the folder must lie
    // directly in the temporary one.
    EXPECT_EQ(file.dir().path().section(QLatin1Char('/'), 0, -2), QDir::tempPath());
    // The mask covers the permission bits of the group and of others.
    EXPECT_EQ(QFile::permissions(file.dir().path()) & 0x0077, 0) << "private folder";
    EXPECT_EQ(QImage(file.filePath(), "PNG").size(), QSize(480, 240));
    EXPECT_FALSE(data->imageData().isNull());
  }
}

// Thumbnails and full pictures come from the local test service.
class ChatPictureTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(SignIn("u1"), nullptr);
  }

  // The thumbnail's width and height decide how large the row shows the picture; no image data is
  // involved yet.
  static std::shared_ptr<BXCEntity> Picture(const std::string& path, uint64_t width,
                                            uint64_t height) {
    const auto entity = BXCEntity::create();
    entity->setName("photo.png");
    entity->setPath(path);
    entity->setExt("png");
    entity->setThumbWidth(width);
    entity->setThumbHeight(height);
    return entity;
  }

  // The address of a picture's thumbnail shown at `shown` points.
  static QString ThumbAddress(const std::string& path, const std::string& ext, QSize shown) {
    // The address carries pixels, not points: 240 by 120 at scale 2 asks for 480 by 240. It has to
    // match what the row asks for, or the route or cache entry is not found.
    const double scale = BXKUtils::screenScale();
    return QString::fromStdString(
        BXCThumbURLWithSize(path, ext, shown.width() * scale, shown.height() * scale));
  }

  static QString FullAddress(const std::string& path, const std::string& ext) {
    return QString::fromStdString(BXCImageURLWithPath(path, ext));
  }

  static std::string PathOf(const std::string& address) {
    // Drops host and query and keeps the percent encoding, which leaves the form that routes are
    // registered under.
    return QUrl(QString::fromStdString(address)).path(QUrl::FullyEncoded).toStdString();
  }

  // A held address answers only when released.
  void Serve(const std::string& address, const QColor& color, bool held = false) {
    // The whole picture has one colour, so a test can tell from one pixel which address it came
    // from.
    Route("GET", PathOf(address),
          {{"raw_base64", SolidPng(color).toBase64().toStdString()},
           {"unsigned", true},
           {"hold", held},
           {"headers", {{"Content-Type", "image/png"}}}});
  }
};

TEST_F(ChatPictureTest, PicturesFitIntoTheRowWithTheirCaption) {
  struct Case {
    uint64_t width, height;
    QSize shown;
  };
  // 1000 by 500 is scaled to the widest size, 240 by 120. 100 by 50 is not enlarged. A width of 0
  // takes the full 240 and leaves the height alone.
  for (const Case& c :
       {Case{1000, 500, {240, 120}}, Case{100, 50, {100, 50}}, Case{0, 50, {240, 50}}}) {
    SCOPED_TRACE(c.width);
    const auto row =
        BXKChatData::dataWithUploadedImage(Picture("pics/none", c.width, c.height), kWidth);
    ASSERT_NE(row->view(), nullptr);
    auto* const picture = row->view()->findChild<BXKImageView*>();
    ASSERT_NE(picture, nullptr);
    auto* const caption = row->view()->findChild<BXKAttributedLabel*>();
    EXPECT_EQ(caption->stringValue(), QStringLiteral("uploaded photo.png"));
    const int c_height = caption->height();
    EXPECT_GE(c_height, 23);
    // The picture starts 5 below the caption, whose height depends on the font and is therefore
    // read from the label.
    EXPECT_EQ(picture->geometry(), QRect(QPoint(0, c_height + 5), c.shown));
    EXPECT_TRUE(picture->allowDrag());
    EXPECT_EQ(row->view()->geometry(), QRect(73, 23, kWidth, c.shown.height() + 5 + c_height));
  }
  // Without an entity the row exists but has no view.
  EXPECT_EQ(BXKChatData::dataWithUploadedImage(nullptr, kWidth)->view(), nullptr);
}

TEST_F(ChatPictureTest,
       ACachedThumbnailShowsWithoutADecodeOnTheGuiThreadAndTheFullPictureOnlyGivesItsPath) {
  const auto entity = Picture("pics/p1", 1000, 500);
  const QString thumb = ThumbAddress("pics/p1", "png", QSize(240, 120));
  const QString full = FullAddress("pics/p1", "png");
  BXKImageCache& cache = BXKImageCache::sharedImageCache();
  // The thumbnail is put only into the cache and gets no route, so a green picture can have come
  // only from there.
  cache.storeImage(QImage::fromData(SolidPng(Qt::green)), thumb);
  bool stored = false;
  cache.queryImageForKey(thumb, [&stored](const QImage& image) { stored = !image.isNull(); });
  // Storing ends later. Waiting for an answer from the cache makes sure that the row will find the
  // picture.
  ASSERT_TRUE(WaitFor([&stored] { return stored; }));
  // Blue, unlike the thumbnail: if the full picture replaced it on screen, the pixel would tell.
  Serve(full.toStdString(), Qt::blue);

  // Started after the test's own decodes above, which run on this thread and would be counted.
  const DecodeWatch decodes;
  const auto row = BXKChatData::dataWithUploadedImage(entity, kWidth);
  auto* const picture = row->view()->findChild<BXKImageView*>();
  EXPECT_TRUE(picture->image().isNull()) << "the disk is read on a worker";
  ASSERT_TRUE(WaitFor([&] { return !picture->image().isNull(); }));
  EXPECT_EQ(picture->image().pixelColor(0, 0), QColor(Qt::green));
  EXPECT_EQ(picture->thumbPath(), cache.cachePathForKey(thumb));
  EXPECT_EQ(picture->imageName(), QStringLiteral("photo.png"));
  ASSERT_TRUE(WaitFor([&] { return !picture->originalPath().isEmpty(); }));
  EXPECT_EQ(picture->originalPath(), cache.cachePathForKey(full));
  // Checked again once the full picture is there: it gives the path to open and leaves the
  // thumbnail showing.
  EXPECT_EQ(picture->image().pixelColor(0, 0), QColor(Qt::green));
  EXPECT_EQ(decodes.onMainThread(), 0);
}

TEST_F(ChatPictureTest, AMovingPictureInARowShowsMoreThanOneFrame) {
  const auto entity = Picture("pics/sun", 120, 80);
  entity->setExt("gif");
  const QString thumb = ThumbAddress("pics/sun", "gif", QSize(120, 80));
  const QString full = FullAddress("pics/sun", "gif");
  // The full picture is the moving one; the thumbnail is a plain green still.
  const QByteArray gif = GalleryPictures::animatedGif(GalleryPictures::sunFrames(120, 80, 4), 3);
  // The thumbnail comes last, as it may on a busy network.
  Serve(thumb.toStdString(), Qt::green, true);
  Route("GET", PathOf(full.toStdString()),
        {{"raw_base64", gif.toBase64().toStdString()},
         {"unsigned", true},
         {"headers", {{"Content-Type", "image/gif"}}}});

  const auto row = BXKChatData::dataWithUploadedImage(entity, kWidth);
  row->view()->show();
  auto* const picture = row->view()->findChild<BXKImageView*>();
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->grayBezel());
  // The thumbnail is still held back, so the movie comes from the full picture alone.
  ASSERT_TRUE(WaitFor([&] { return picture->isPlayingMovie(); }));
  Release("GET", PathOf(thumb.toStdString()));
  ASSERT_TRUE(WaitFor([&] { return !picture->thumbPath().isEmpty(); }));
  EXPECT_TRUE(picture->isPlayingMovie()) << "a later thumbnail leaves the movie playing";
  // The sky of every frame, under the rounded corner and the bezel.
  ExpectLooksLikeReference(RenderOwnPixels(*picture).copy(0, 0, 12, 12), "picture_corner");
  // Taken after the thumbnail has arrived, so a change shows that the movie still moves and is not
  // just marked as playing.
  const QImage first = picture->grab().toImage();
  EXPECT_TRUE(WaitFor([&] { return picture->grab().toImage() != first; }));
  EXPECT_EQ(picture->originalPath(), BXKImageCache::sharedImageCache().cachePathForKey(full));
}

TEST_F(ChatPictureTest, ADownloadAfterTheRowIsGoneTouchesNothing) {
  const auto entity = Picture("pics/p2", 100, 50);
  const QString full = FullAddress("pics/p2", "png");
  Serve(full.toStdString(), Qt::blue);
  auto row = BXKChatData::dataWithUploadedImage(entity, kWidth);
  ASSERT_NE(row->view(), nullptr) << "the download starts with the view";
  // Drops the row and its view while the download may still be running.
  row.reset();
  ASSERT_TRUE(WaitFor(
      [&] { return QFile::exists(BXKImageCache::sharedImageCache().cachePathForKey(full)); }));
  // The file in the cache shows that the download has ended. Handling the events left over runs
  // what was queued for the row, which is gone by now.
  DrainEvents();
}

// Rows near the view come and go while their pictures load: the downloads
// belong to the row, and its next view shows what they brought.
TEST_F(ChatPictureTest, APictureStillLoadingWhenItsViewGoesReachesTheNextViewDownloadedOnce) {
  const auto entity = Picture("pics/p3", 100, 50);
  const QString thumb = ThumbAddress("pics/p3", "png", QSize(100, 50));
  const QString full = FullAddress("pics/p3", "png");
  Serve(thumb.toStdString(), Qt::green);
  Serve(full.toStdString(), Qt::blue);
  const auto row = BXKChatData::dataWithUploadedImage(entity, kWidth);
  ASSERT_NE(row->view(), nullptr) << "the downloads start with the view";
  // Only the view goes. The row stays and keeps its downloads, so the view made next must neither
  // ask again nor miss their result.
  row->releaseView();
  ASSERT_NE(row->view(), nullptr) << "made again while they run";
  auto* const picture = row->view()->findChild<BXKImageView*>();
  ASSERT_TRUE(WaitFor([&] { return !picture->originalPath().isEmpty(); }));
  ASSERT_TRUE(WaitFor([&] { return !picture->image().isNull(); }));
  EXPECT_EQ(picture->image().pixelColor(0, 0), QColor(Qt::green));
  EXPECT_EQ(picture->thumbPath(), BXKImageCache::sharedImageCache().cachePathForKey(thumb));
  row->releaseView();
  // With no download left, a second request for the thumbnail would have been recorded by now.
  ASSERT_TRUE(WaitFor(
      [] { return BXKWebImageDownloader::sharedDownloader().currentDownloadCount() == 0; }));
  // The service records path and query without scheme and host, so the address is cut to that
  // form.
  const std::string target =
      QUrl(thumb)
          .toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded)
          .toStdString();
  int thumbRequests = 0;
  for (const Json& request : RequestEvents()) {
    thumbRequests += json::Text(request, "target") == target;
  }
  EXPECT_EQ(thumbRequests, 1);
}

TEST_F(ChatContentTest, FileRowsLinkTheNameToTheEntityAndDownloadToTheServer) {
  const auto message = BXCMessage::create();
  message->setEntityJSON(
      R"({"_id": "f1", "name": "report\u202Etxt.exe", "type": 7,
          "addition": {"ext": "PDF", "size": 2048, "path": "files/f1"}})");
  // The sender's kind and the content type are set inside the call, as the row is laid out from
  // them when it is made.
  const auto row = BXKChatData::chatDataWithMesage(
      [&] {
        message->setFromType(BXCMessageFromTypeUser);
        message->setContentType(BXCMessageContentTypeFile);
        return message;
      }(),
      kWidth + 73);
  ASSERT_NE(row->view(), nullptr);
  auto* const icon = row->view()->findChild<QLabel*>();
  EXPECT_EQ(icon->objectName(), QStringLiteral("box_docs"));
  auto* const name = ChildAt<BXKAttributedLabel>(row->view(), 0);
  auto* const size = ChildAt<BXKAttributedLabel>(row->view(), 1);
  ASSERT_NE(size, nullptr);
  // U+202E turns the text after it right to left, which would make the name seem to end in another
  // extension. It is written out as a code instead.
  EXPECT_EQ(name->stringValue(), QStringLiteral("report[U+202E]txt.exe"))
      << "the override shows and does not turn the extension round";
  EXPECT_TRUE(size->stringValue().endsWith(QStringLiteral("PDF  • Download")))
      << size->stringValue().toStdString();
  // The box ends 30 below the top of the size line: size->y() - 17 + 47.
  EXPECT_EQ(row->view()->geometry(), QRect(73, 23, kWidth - 20, size->y() - 17 + 47));
  ExpectLooksLikeReference(RenderOwnPixels(*row->view()).copy(0, 0, 12, 12), "file_box_corner");

  row->setMessage(message);
  const auto recorder = std::make_shared<Recorder>();
  row->setDelegate(recorder);
  row->view()->show();
  UrlSink sink;
  // The name is an action link and goes to the delegate. The download link further down is a plain
  // address and goes to whatever opens addresses.
  ClickAt(*name, LinkCentre(name->actionlinkInfos().front()));
  EXPECT_EQ(recorder->calls, (std::vector<QString>{QStringLiteral("entity f1")}));
  ClickAt(*size, LinkCentre(size->hyperlinkInfos()->front()));
  EXPECT_EQ(recorder->calls.size(), 1U) << "the download link tells no one";
  ASSERT_EQ(sink.opened.size(), 1U);
  EXPECT_TRUE(sink.opened[0].toString().contains(QStringLiteral("files/f1")))
      << sink.opened[0].toString().toStdString();
}

TEST_F(ChatContentTest, CardsMailsPreviewsAndCommentsStackTheirLines) {
  const auto preview = BXCEntity::create();
  preview->setName("A page");
  preview->setPublicURL("https://a.test/page");
  const auto link = BXKChatData::createWithParsedURL(preview, QString(), kWidth);
  auto* const bar = ChildAt<BXKView>(link->view(), 0);
  EXPECT_EQ(bar->y(), 5) << "no summary: the bar starts at 5";

  const auto mail = BXCEntity::create();
  mail->setSubject("Plans");
  mail->setFrom("ann@a.test");
  const auto mailRow = BXKChatData::createWithMail(mail, kWidth);
  auto* const pretext = ChildAt<BXKAttributedLabel>(mailRow->view(), 0);
  // The mail's bar starts 5 below the line above it, however high the font makes that line.
  EXPECT_EQ(ChildAt<BXKView>(mailRow->view(), 0)->y(), pretext->height() + 5);

  const auto empty = BXKChatData::createWithTitle(BXKChatData::Card{}, kWidth);
  EXPECT_EQ(empty->view()->height(), 25) << "no attachment: an empty author line";

  BXKChatData::Card card;
  card.title = QStringLiteral("Deploy");
  // Not a web address: the click on the title further down must open nothing.
  card.titleLink = QStringLiteral("javascript:alert(1)");
  // A null name leaves the author line out altogether, which gives the base height. The default
  // card above keeps an empty line of 25.
  card.authorName = QString();
  const int collapsed = BXKChatData::createWithTitle(card, kWidth)->view()->height();
  for (const char* field : {"one", "two", "three"}) {
    card.fields.push_back(BXCAttachmentField::createWithName(field, "", false));
  }
  // Three fields with a name but no value take 23 each: 3 * 23 = 69.
  EXPECT_EQ(BXKChatData::createWithTitle(card, kWidth)->view()->height(), collapsed + 69);
  card.authorName = QStringLiteral("bot");
  // The author line adds its 25 once there is a name.
  EXPECT_EQ(BXKChatData::createWithTitle(card, kWidth)->view()->height(), collapsed + 69 + 25);

  const auto titled = BXKChatData::createWithTitle(card, kWidth);
  titled->view()->show();
  BXKAttributedLabel* title = nullptr;
  // Finds the title by its text, since its place among the labels depends on which lines the card
  // has.
  for (auto* label : titled->view()->findChildren<BXKAttributedLabel*>()) {
    if (label->stringValue() == QStringLiteral("Deploy")) title = label;
  }
  ASSERT_NE(title, nullptr);
  UrlSink sink;
  ClickAt(*title, QPointF(5, title->height() / 2.0));
  EXPECT_TRUE(sink.opened.empty());

  const auto comment = BXKChatData::dataWithCommentContent(
      QStringLiteral("ok"), QStringLiteral("f.txt"), nullptr, nullptr, kWidth);
  auto* const quote = ChildAt<BXKView>(comment->view(), 0);
  auto* const text = quote->findChild<BXKAttributedLabel*>();
  // The quote box starts 10 below the comment's own text, so this is the height of that text.
  const int a = quote->y() - 10;
  // 9999 stands for no limit in height, so the label tells how much it needs at this width.
  const int b = text->sizeThatFits(QSizeF(kWidth - 10, 9999)).height();
  EXPECT_EQ(quote->height(), std::max(b, 23) + 10);
  EXPECT_EQ(text->geometry(), QRect(5, 7, kWidth - 10, std::max(b, 23)));
  // With a quote text 30 high the box is 40 and ends at a + 50, while the view ends at a + 46. The
  // last 4 pixels are cut off.
  EXPECT_EQ(comment->view()->height(), a + b + 16);
  EXPECT_LE(comment->view()->height(), quote->geometry().bottom() + 1)
      << "the quote box is cut at the bottom";
}

// Rows of every kind but text and activity, measured with no widget made:
// the height is the one of the view made for the same row, at any width,
// with long, marked-up and empty texts.
TEST_F(ChatContentTest, RowsMeasureTheHeightOfTheirViewWithoutMakingIt) {
  // Mixes what can upset a measurement: wrapping, bold and code, a link, and a word too long for a
  // narrow row.
  const std::string lorem =
      "A rather long line of words that wraps *more than once* at every width, "
      "with a link https://a.test/x and `code` and a_name_without_spaces_to_break_anywhere_at_all";
  const auto entity = [&](const std::string& text) {
    const auto made = BXCEntity::create();
    made->setName(text);
    made->setSummary(text + "\nsecond line\n");
    made->setSubject(text);
    made->setFrom(text.empty() ? "" : "ann@a.test");
    made->setPublicURL("https://a.test/page");
    return made;
  };
  // The name is pasted into the JSON as it is, so it must hold no quotes or backslashes.
  const auto fileMessage = [&](const std::string& name) {
    const auto message = BXCMessage::create();
    message->setEntityJSON(R"({"_id": "f1", "type": 1, "name": ")" + name +
                           R"(", "addition": {"ext": "txt", "size": 10}})");
    return message;
  };
  const auto creator =
      BXCUser::createWithUserID("u9", "zed", "Zed " + lorem, "", "", 0, 0, "", "", "");
  BXKChatData::Card full;
  full.pretext = QString::fromStdString(lorem);
  full.title = QStringLiteral("Deploy *now*");
  full.authorName = QStringLiteral("bot");
  full.text = QString::fromStdString(lorem);
  full.fields = {BXCAttachmentField::createWithName("one", lorem, false),
                 BXCAttachmentField::createWithName("empty", "", true)};
  // Null strings, unlike empty ones, stand for lines that the card leaves out.
  BXKChatData::Card collapsed;
  collapsed.title = QString();
  collapsed.authorName = QString();
  collapsed.text = QString();

  using Make = std::function<std::shared_ptr<BXKChatData>(int width)>;
  const std::vector<std::pair<const char*, Make>> rows = {
      {"link",
       [&](int w) { return BXKChatData::createWithParsedURL(entity(lorem), "see *this*", w); }},
      {"link without text",
       [&](int w) { return BXKChatData::createWithParsedURL(entity("A page"), QString(), w); }},
      {"link without entity",
       [&](int w) { return BXKChatData::createWithParsedURL(nullptr, QString(), w); }},
      {"file",
       [&](int w) { return BXKChatData::dataWithUploadedFileMessage(*fileMessage(lorem), w); }},
      {"file without name",
       [&](int w) { return BXKChatData::dataWithUploadedFileMessage(*fileMessage(""), w); }},
      {"mail", [&](int w) { return BXKChatData::createWithMail(entity(lorem), w); }},
      {"mail without fields", [&](int w) { return BXKChatData::createWithMail(entity(""), w); }},
      {"mail without entity", [&](int w) { return BXKChatData::createWithMail(nullptr, w); }},
      {"comment",
       [&](int w) {
         return BXKChatData::dataWithCommentContent(QString::fromStdString(lorem + "\n\nend"),
                                                    QString::fromStdString(lorem), creator, nullptr,
                                                    w);
       }},
      {"empty comment",
       [&](int w) {
         return BXKChatData::dataWithCommentContent(QString(), QString(), nullptr, nullptr, w);
       }},
      {"card", [&](int w) { return BXKChatData::createWithTitle(full, w); }},
      {"card with empty lines", [&](int w) { return BXKChatData::createWithTitle(collapsed, w); }},
      {"card without attachment",
       [&](int w) { return BXKChatData::createWithTitle(BXKChatData::Card{}, w); }},
  };
  // The narrow widths make the long word wider than its line, where measuring and drawing are most
  // likely to part.
  for (const int width : {kWidth, 180, 40}) {
    for (const auto& [kind, make] : rows) {
      SCOPED_TRACE(std::string(kind) + " at " + std::to_string(width));
      const auto row = make(width);
      // The height must be asked for before view(), which makes the widget. Each pass uses a new
      // row, so no height is carried over from another width.
      const std::optional<int> measured = row->contentHeight();
      EXPECT_FALSE(row->hasMadeView()) << "measured without a widget";
      ASSERT_NE(row->view(), nullptr);
      EXPECT_EQ(measured, row->view()->height());
    }
  }
}

// What a screen reader reads of a row holding `data`'s content view, as a
// cell holds it.
std::string RowName(BXKChatData& data) {
  // Installed before the query below, which otherwise would not get the app's own names for rows.
  bxk::installAccessibleFactory();
  BXKTableRowView row;
  QWidget* const content = data.view();
  content->setParent(&row);
  // Giving a widget a new parent hides it, so it has to be shown again to be read as part of the
  // row.
  content->show();
  const QString name = QAccessible::queryAccessibleInterface(&row)->text(QAccessible::Name);
  // Taken out again before the local row is destroyed, because a widget deletes its children and
  // the view belongs to data.
  content->setParent(nullptr);
  return name.toStdString();
}

// A card reads as it is drawn, top to bottom, though its fields' views are
// made before its title's.
TEST_F(ChatContentTest, ACardRowReadsItsTextsInScreenOrder) {
  // Each line has its own text, so the name read out shows the order. A field reads as its name
  // followed by its value.
  BXKChatData::Card card;
  card.pretext = QStringLiteral("Nightly");
  card.title = QStringLiteral("Deploy finished");
  card.authorName = QStringLiteral("Build Bot");
  card.text = QStringLiteral("All green");
  card.fields.push_back(BXCAttachmentField::createWithName("Branch", "main", true));
  card.fields.push_back(BXCAttachmentField::createWithName("Took", "4 min 12 s", true));
  const auto row = BXKChatData::createWithTitle(card, kWidth);
  EXPECT_EQ(RowName(*row),
            "Nightly, Deploy finished, Build Bot, All green, Branch, main, Took, 4 min 12 s");
}

TEST_F(ChatContentTest, AVoiceRowReadsAsAVoiceMessageWithItsLengthInWords) {
  struct Case {
    const char* seconds;
    const char* length;
  };
  // Covers one and many of each unit, and a full minute, which leaves the seconds out. 130 seconds
  // are 2 * 60 + 10.
  for (const Case& c : {Case{"1", "1 second"}, Case{"4", "4 seconds"}, Case{"60", "1 minute"},
                        Case{"65", "1 minute, 5 seconds"}, Case{"130", "2 minutes, 10 seconds"}}) {
    SCOPED_TRACE(c.seconds);
    const auto message = BXCMessage::create();
    message->setEntityJSON(std::string(R"({"_id": "v1", "addition": {"duration": )") + c.seconds +
                           "}}");
    const auto row = BXKChatData::createWithVoiceMessage(*message, kWidth);
    EXPECT_EQ(RowName(*row), std::string("Voice message, ") + c.length);
  }
}

}  // namespace
}  // namespace brixo::test
