/*
 * Turns messages into chat rows at one fixed table width and checks what comes out: the kind of
 * row, its text, the geometry of label and status icons, and how it behaves once its widgets are
 * released. Small helpers make a message from raw sender and content numbers and hand it to the
 * row factory, so a test varies just the numbers, text or entity JSON it cares about. Recorder
 * delegates count what a row reports back. Texts above a length limit are laid out in the
 * background, so the last tests set a delegate, ask for the height and then run the event loop
 * until the row reports its content.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <QTextCursor>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/BXKChatData.h"
#include "app/chat/BXKChatDataDelegate.h"
#include "app/chat/BXKChatVoiceMessageView.h"
#include "app/kit/BackgroundWork.h"
#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/Views/BXKSpinner.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/Chat/BXCMessage.h"
#include "tests/app/support/app_test.h"

namespace brixo::test {
namespace {

constexpr int kTableWidth = 500;
// A row's view starts 73 from the left and runs to the table's right edge: 500 - 73 = 427.
constexpr int kContentWidth = kTableWidth - 73;
const QString kNotSupported = QStringLiteral("This message type is not supported in this version.");

// Takes plain numbers and casts them, so a test can pass a value such as 40 that ends up as an
// unsupported row.
std::shared_ptr<BXCMessage> Message(uint64_t fromType, uint64_t contentType,
                                    const std::string& text) {
  auto message = BXCMessage::create();
  message->setFromType(static_cast<BXCMessageFromType>(fromType));
  message->setContentType(static_cast<BXCMessageContentType>(contentType));
  message->setText(text);
  return message;
}

// The result is null for a null message and for senders 0 and 4, so tests assert on it before
// reaching for the label or view.
std::shared_ptr<BXKChatData> Build(const std::shared_ptr<BXCMessage>& message) {
  return BXKChatData::chatDataWithMesage(message, kTableWidth);
}

// These views are not put on screen, where isVisible() would report false regardless. Asking
// relative to the parent tells whether the view itself is hidden. A missing view counts as not
// shown.
bool Shown(QWidget* view) { return view && view->isVisibleTo(view->parentWidget()); }

class ChatDataTest : public AppTest {};

TEST_F(ChatDataTest, TheDispatcherPicksTheRowBySenderAndContentKind) {
  for (const uint64_t type : {0U, 2U, 14U, 40U}) {
    SCOPED_TRACE(type);
    const auto message = Message(1, type, "original");
    const auto data = Build(message);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->label(), nullptr);
    EXPECT_EQ(data->label()->stringValue(), kNotSupported);
    // Building the row also rewrites the message's own text, which is why each pass makes a fresh
    // message.
    EXPECT_EQ(QString::fromStdString(message->text()), kNotSupported);
    EXPECT_EQ(data->rowKind(), BXCMessageRowKindUnsupported);
  }
  // A file row without its file, or a voice message whose file the bubble
  // could not play, says so instead.
  const std::pair<uint64_t, const char*> withoutTheirFile[] = {{33, "null"},
                                                               {33, R"({"_id": "a/v1"})"},
                                                               {33, R"({"_id": "f1", "type": 6})"},
                                                               {5, "null"},
                                                               {6, "null"},
                                                               {7, R"({"name": "plan.pdf"})"},
                                                               {8, "{"}};
  // The entities fail in different ways: null, an id with a slash, an entity with a type of its
  // own, a name without an id, and JSON cut short. Types 7 and 8 do give a document row below,
  // once the entity has an id.
  for (const auto& [type, entity] : withoutTheirFile) {
    SCOPED_TRACE(entity);
    SCOPED_TRACE(type);
    const auto message = Message(1, type, "");
    message->setEntityJSON(entity);
    const auto data = Build(message);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(dynamic_cast<BXKChatVoiceMessageView*>(data->view()), nullptr);
    ASSERT_NE(data->label(), nullptr);
    EXPECT_EQ(data->label()->stringValue(), kNotSupported);
    EXPECT_EQ(data->rowKind(), BXCMessageRowKindUnsupported);
  }
  for (const uint64_t type : {7U, 8U, 31U}) {
    SCOPED_TRACE(type);
    const auto message = Message(1, type, "snippet");
    message->setEntityJSON(R"({"_id": "s1"})");
    const auto data = Build(message);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->label(), nullptr);
    // The entity has an id but no name, so the label stops after the verb and its space. Unlike
    // the unsupported rows, the message keeps its text.
    EXPECT_EQ(data->label()->stringValue(), QStringLiteral("uploaded "));
    EXPECT_EQ(message->text(), "snippet");
    EXPECT_EQ(data->rowKind(), BXCMessageRowKindDocument);
  }
  for (const uint64_t from : {0U, 4U}) {
    EXPECT_EQ(Build(Message(from, 1, "hi")), nullptr) << from;
  }
  for (const uint64_t from : {1U, 2U, 3U}) {
    const auto data = Build(Message(from, 1, "hi"));
    ASSERT_NE(data, nullptr) << from;
    EXPECT_EQ(data->label()->stringValue(), QStringLiteral("hi")) << from;
    EXPECT_EQ(data->rowKind(), BXCMessageRowKindText) << from;
  }
  EXPECT_EQ(BXKChatData::createWithDate(0)->rowKind(), BXCMessageRowKindNone);
  // A date row has no kind until it is marked as a section header; the date alone does not make it
  // one.
  const auto header = BXKChatData::createWithDate(0);
  header->setIsSectionHeader(true);
  EXPECT_EQ(header->rowKind(), BXCMessageRowKindDayHeader);
  EXPECT_EQ(Build(nullptr), nullptr);
}

TEST_F(ChatDataTest, AOneLineTextFitsItsLabelAndStatusIconsToTheText) {
  const auto data = Build(Message(1, 1, "hello there"));
  ASSERT_NE(data, nullptr);
  // The expected width is measured with a 14 pixel font, which has to match the row's own or the
  // numbers below drift apart.
  QFont font = QGuiApplication::font();
  font.setPixelSize(14);
  const int fitted = static_cast<int>(
      std::ceil(QFontMetricsF(font).horizontalAdvance(QStringLiteral("hello there"))));
  EXPECT_EQ(data->view()->geometry(), QRect(73, 23, kContentWidth, 30));
  // The label is the rounded-up text width plus 10, and the icons start 3 further right. A text
  // 70.2 wide rounds to 71, giving a label of 81 and icons at x = 84.
  EXPECT_EQ(data->label()->geometry(), QRect(0, 0, fitted + 10, 30));
  EXPECT_EQ(data->statusImageView()->geometry(), QRect(fitted + 13, 0, 20, 20));
  EXPECT_EQ(data->statusProgressIndicator()->geometry(), QRect(fitted + 13, 0, 20, 20));
  EXPECT_FALSE(Shown(data->statusImageView()));
  EXPECT_FALSE(Shown(data->statusProgressIndicator()));
}

// A wrapped label is capped at 427 - 30 = 397, which leaves room for the icons at x = 400. Their y
// is the label height minus 30, so a one-line label of height 30 puts them at 0, as in the test
// before.
TEST_F(ChatDataTest, ALongTextTakesTheWholeWidthAndKeepsTheIconsOnItsLastLine) {
  const std::string words(60, 'w');
  const auto data = Build(Message(1, 1, words + " " + words + " " + words + " end"));
  ASSERT_NE(data, nullptr);
  const QRect label = data->label()->geometry();
  EXPECT_EQ(label.width(), kContentWidth - 30);
  EXPECT_GT(label.height(), 50);
  EXPECT_EQ(data->view()->height(), label.height());
  EXPECT_EQ(data->statusImageView()->geometry(),
            QRect(label.width() + 3, label.height() - 30, 20, 20));
  // Measured as drawn: the document needs no more than the label gives it.
  EXPECT_LE(data->label()->document().size().height(), label.height());

  struct Case {
    uint64_t status;
    bool failed;
    bool spinning;
  };
  // The order matters: going from 3 to 0 has to hide the failure icon again, and going from 0 to 5
  // has to stop the spinner as well as hide it.
  for (const Case& c : {Case{3, true, false}, Case{0, false, true}, Case{5, false, false}}) {
    SCOPED_TRACE(c.status);
    data->setStatus(static_cast<BXCChatRowStatus>(c.status));
    EXPECT_EQ(data->status(), static_cast<BXCChatRowStatus>(c.status));
    EXPECT_EQ(Shown(data->statusImageView()), c.failed);
    EXPECT_EQ(Shown(data->statusProgressIndicator()), c.spinning);
    EXPECT_EQ(data->statusProgressIndicator()->isAnimating(), c.spinning);
  }
}

TEST_F(ChatDataTest, AnActivityIsAGreyLabelAndAnEmptyOneHasNoView) {
  const auto data = Build(Message(1, 3, "Ann joined *general*"));
  ASSERT_NE(data, nullptr);
  // Here the label is itself the row's view, with no container around it, so there is nothing to
  // hold a status icon.
  ASSERT_EQ(data->view(), data->label());
  EXPECT_EQ(data->label()->textColor(), QColor(0x9E, 0x9E, 0xA6));
  const QRect frame = data->view()->geometry();
  EXPECT_EQ(frame.topLeft(), QPoint(73, 23));
  EXPECT_EQ(frame.width(), kContentWidth - 20);
  EXPECT_EQ(frame.height(), static_cast<int>(std::ceil(data->label()->document().size().height())));
  EXPECT_EQ(data->statusImageView(), nullptr);

  const auto empty = Build(Message(1, 3, ""));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->view(), nullptr);
  // Starts at 1 by 1 so that a call leaving it untouched would fail. A default QSizeF is the
  // invalid size of -1 by -1, not zero by zero.
  QSizeF measured(1, 1);
  EXPECT_EQ(BXKChatData::labelWithText(QString(), QSizeF(100, 9999), QFont(), std::nullopt,
                                       QPoint(), &measured),
            nullptr);
  EXPECT_EQ(measured, QSizeF());
}

// Records the entity relayed for an action link.
class EntityRecorder : public BXKChatDataDelegate {
 public:
  void didSelectEntityMessage(BXKChatData&, std::shared_ptr<BXCEntity> entity) override {
    ++calls;
    last = std::move(entity);
  }
  int calls = 0;
  std::shared_ptr<BXCEntity> last;
};

TEST_F(ChatDataTest, AnActionLinkRelaysTheMessagesEntityWhileTheDelegateLives) {
  const auto message = Message(1, 1, "x");
  message->setEntityJSON(R"({"_id": "f1", "name": "notes.txt"})");
  const auto data = Build(message);
  data->setMessage(message);
  // No delegate is set yet, so this call just has to return.
  data->attributedLabelDidSelectActionLink(*data->label(), QPointF());

  auto recorder = std::make_shared<EntityRecorder>();
  data->setDelegate(recorder);
  data->attributedLabelDidSelectActionLink(*data->label(), QPointF());
  EXPECT_EQ(recorder->calls, 1);
  ASSERT_NE(recorder->last, nullptr);
  EXPECT_EQ(recorder->last->name(), "notes.txt");
  // With the test's reference dropped, the last call meets a delegate that is gone. No counter is
  // left to read, so returning normally is the check.
  recorder.reset();
  data->attributedLabelDidSelectActionLink(*data->label(), QPointF());
}

TEST_F(ChatDataTest, ARowMeasuresWithoutAViewAndWhatTheUserDidOutlivesIt) {
  const auto text = Build(Message(1, 1, "hello *there* world"));
  // The height is asked for before view() or label(), since either would make the widget and hide
  // whether measuring needs one.
  const std::optional<int> height = text->contentHeight();
  EXPECT_FALSE(text->hasMadeView()) << "measured without a widget";
  ASSERT_TRUE(height.has_value());
  EXPECT_EQ(*height, text->view()->height());
  // The range is a start and an end in the shown text, without the asterisks: 2 to 7 of "hello
  // there world" is "llo t".
  text->label()->setSelectionRange(2, 7);
  text->releaseView();
  EXPECT_FALSE(text->hasMadeView());
  EXPECT_EQ(text->label()->selectedText(), QStringLiteral("llo t")) << "made again, still selected";

  const auto voice = Message(1, 33, "");
  voice->setEntityJSON(R"({"_id": "v1", "addition": {"duration": 8}})");
  const auto row = Build(voice);
  EXPECT_EQ(row->contentHeight(), 50);
  // Looks the bubble up afresh on each use, because releaseView() makes an earlier pointer
  // unusable.
  const auto bubble = [&row] { return dynamic_cast<BXKChatVoiceMessageView*>(row->view()); };
  ASSERT_NE(bubble(), nullptr);
  QTest::mouseClick(bubble()->voiceButton(), Qt::LeftButton);
  ASSERT_TRUE(bubble()->isAnimating());
  row->releaseView();
  EXPECT_TRUE(bubble()->isAnimating()) << "made again while its message plays";
  row->releaseView();
  // Posted while the row has no bubble, so the row has to take note of the stop itself for the
  // next bubble to come up still.
  ScreenNotificationCenter::defaultCenter().post(kBXKChatVoiceMessageViewStopAnimating);
  EXPECT_FALSE(bubble()->isAnimating()) << "playback ended while it had no view";
}

// Counts the rows whose content arrived after them.
class ContentRecorder : public BXKChatDataDelegate {
 public:
  void chatDataDidChangeContent(BXKChatData&) override { ++changes; }
  int changes = 0;
};

// A text long enough to be laid out off the GUI thread, with markup, and
// how it shows.
struct LongText {
  std::string markup;
  QString shown;
};
LongText Long() {
  LongText sample;
  // The limit is compared with the markup, which grows by 13 characters a pass while the shown
  // text grows by 11.
  while (sample.markup.size() < BXKChatData::kLongText) {
    sample.markup += "*bold* words ";
    sample.shown += QStringLiteral("bold words ");
  }
  sample.markup += "end";
  sample.shown += QStringLiteral("end");
  return sample;
}

bool BoldAt(BXKAttributedLabel& label, int index) {
  QTextCursor cursor(&label.document());
  // A cursor reports the format of the character before it, so reading the one at index means
  // standing at index + 1.
  cursor.setPosition(index + 1);
  return cursor.charFormat().font().bold();
}

TEST_F(ChatDataTest, ALongTextIsLaidOutOffTheGuiThreadAndShownWholeOnceThere) {
  const LongText sample = Long();
  const auto row = Build(Message(1, 1, sample.markup));
  const auto recorder = std::make_shared<ContentRecorder>();
  row->setDelegate(recorder);
  EXPECT_EQ(row->contentHeight(), 30) << "one line's height until the layout is there";
  ASSERT_NE(row->view(), nullptr);
  EXPECT_EQ(row->label(), nullptr);
  // Waiting this way keeps the event loop running, which lets the finished layout reach the row.
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->changes > 0; }));
  EXPECT_EQ(recorder->changes, 1);
  EXPECT_FALSE(row->hasMadeView()) << "the stand-in is let go";

  BXKAttributedLabel* const label = row->label();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->stringValue(), sample.shown);
  EXPECT_TRUE(BoldAt(*label, 0));
  // Index 4 is the space after "bold", the first character outside the asterisks.
  EXPECT_FALSE(BoldAt(*label, 4));
  EXPECT_EQ(label->geometry(), QRect(0, 0, kContentWidth - 30, *row->contentHeight()));
  EXPECT_GT(label->height(), 100);
  EXPECT_EQ(label->height(), static_cast<int>(std::ceil(label->document().size().height())));
  EXPECT_EQ(row->view()->height(), label->height());
}

TEST_F(ChatDataTest, ALayoutArrivingForAGoneRowOrAnOldWidthChangesNothing) {
  const LongText sample = Long();
  auto gone = Build(Message(1, 1, sample.markup));
  gone->setDelegate(std::make_shared<ContentRecorder>());
  // The result is ignored; the call is there to get a layout going before the row is destroyed.
  gone->contentHeight();
  gone.reset();

  const auto resized = Build(Message(1, 1, sample.markup));
  const auto recorder = std::make_shared<ContentRecorder>();
  resized->setDelegate(recorder);
  resized->contentHeight();
  resized->setMaxWidth(kTableWidth - 200);
  EXPECT_EQ(resized->contentHeight(), 30);
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->changes > 0; }));
  // One change may be reported while another layout is still running. Waiting for the background
  // work and then processing events delivers whatever is left, so a stale layout would show up as
  // a second change.
  bxk::waitForBackgroundWork();
  QCoreApplication::processEvents();
  EXPECT_EQ(recorder->changes, 1) << "the layout for the old width is dropped";
  ASSERT_NE(resized->label(), nullptr);
  // The table is now 300 wide, so the label gets 300 - 73 - 30 = 197; a layout for the old width
  // would give 397.
  EXPECT_EQ(resized->label()->width(), kContentWidth - 200 - 30);
  EXPECT_EQ(resized->label()->stringValue(), sample.shown);
}

}  // namespace
}  // namespace brixo::test
