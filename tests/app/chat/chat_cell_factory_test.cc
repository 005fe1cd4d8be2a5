/*
 * Checks how chat rows are turned into table cells: the sender line, the avatar, the day header,
 * and the content view that moves between cells. Tests build models from messages with Row and
 * hand them either to a bare ChatCellFactory or to Rows, which joins models, factory and table, so
 * that a reload asked for by the factory runs through the real table. Senders come from the caches
 * that FillCaches fills or from replies of the local test service, and avatars from its routes.
 * Names and pictures arrive asynchronously, so tests wait for a visible result first and count
 * requests, reloads or decodes afterwards. Routes, replies and caches must be in place before the
 * cell that needs them is built.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QUrl>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/BXKChatData.h"
#include "app/chat/ChatCellFactory.h"
#include "app/chat/ChatDateCellView.h"
#include "app/chat/ChatTextCellView.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/BXKImageCache.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/TeamNames.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKTableViewDataSource.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Chat/BXCMessage.h"
#include "core/utils/service_config.h"
#include "tests/app/support/app_session_fixture.h"
#include "tests/app/support/decode_watch.h"
#include "tests/app/support/message_capture.h"
#include "tests/app/support/widget_pixels.h"

namespace brixo::test {
namespace {

// Opaque grey. The alpha byte must be FF because the test compares it with rgba(), which includes
// alpha.
constexpr QRgb kTimeColor = 0xFFB2B2B2;

// QDateTime gets no zone here and so takes local time; At(9, 5) is five past nine on the machine's
// own clock, which the rows are expected to show as 09:05.
double At(int hour, int minute) {
  return static_cast<double>(QDateTime(QDate(2026, 5, 10), QTime(hour, minute)).toSecsSinceEpoch());
}

// Makes a text row for a 500 wide table. fromType is the raw number of the sender's kind: the
// tests pair 1 with uids of users and 3 with service ids. Message and date are set on the row
// explicitly after it is made, with the same time in both.
std::shared_ptr<BXKChatData> Row(uint64_t fromType, const std::string& uid, const std::string& text,
                                 double createdAt = At(9, 5)) {
  auto message = BXCMessage::create();
  message->setFromType(static_cast<BXCMessageFromType>(fromType));
  message->setContentType(BXCMessageContentTypeText);
  message->setUid(uid);
  message->setText(text);
  message->setCreatedAt(createdAt);
  auto data = BXKChatData::chatDataWithMesage(message, 500);
  data->setMessage(message);
  data->setDate(createdAt);
  return data;
}

// charFormat() describes the character before the cursor, hence the step of one: index 0 puts the
// cursor at 1 and reads the first character.
QTextCharFormat FormatAt(BXKAttributedLabel& label, qsizetype index) {
  QTextCursor cursor(&label.document());
  cursor.setPosition(static_cast<int>(index) + 1);
  return cursor.charFormat();
}

// The sender line as read: the name, the gap and the time.
QString SenderLine(ChatTextCellView& cell) {
  // Name and time are two labels, so the three spaces are put in here and not read from the cell.
  return cell.nameLabel()->stringValue() + QStringLiteral("   ") + cell.timeLabel()->text();
}

// The message table as the chat view runs it: models, the factory and a
// reload that builds every visible cell again.
class Rows : public BXKTableViewDataSource {
 public:
  // At 120 high the table shows only part of the twelve rows the scrolling test adds, which gives
  // its scroll bar a range to move through.
  Rows() {
    table.setDataSource(this);
    table.resize(500, 120);
  }
  // Detaches the table before the members go. The factory is destroyed before the table, and a
  // table still attached could ask for rows that can no longer be made.
  ~Rows() override { table.setDataSource(nullptr); }

  int numberOfRows(BXKTableView&) override { return static_cast<int>(models.size()); }
  // Each call makes a new cell and hands it over to the table; only the model outlasts a reload.
  std::unique_ptr<BXKTableRowView> rowView(BXKTableView&, int row) override {
    return factory.chatCellWithChatData(models[row]);
  }
  // A day header is 40 high. Other rows take their content plus 25, so content of 20 gives 45, and
  // a row whose content height is not known yet takes 1.
  int heightOfRow(BXKTableView&, int row) override {
    const auto& model = models[row];
    if (model->isSectionHeader()) return 40;
    const std::optional<int> content = model->contentHeight();
    return content ? *content + 25 : 1;
  }

  // Null if the row has no view or its view is not a text cell. Fetch it again after each reload,
  // since the table then holds new cells.
  ChatTextCellView* Cell(int row) {
    return dynamic_cast<ChatTextCellView*>(table.rowViewAtRow(row, true));
  }

  std::vector<std::shared_ptr<BXKChatData>> models;
  // Counts only the reloads the factory asks for. Tests that call table.reloadData() themselves
  // leave it unchanged, so it tells how many times the factory had news.
  int reloads = 0;
  BXKTableView table;
  // Declared last because its callback uses the table and the counter: it is destroyed first,
  // while both still exist.
  ChatCellFactory factory{[this] {
    ++reloads;
    table.reloadData();
  }};
};

class ChatCellFactoryTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function, so this one has to stop by
    // itself.
    if (HasFatalFailure()) return;
    // Works on a copy and installs it whole, since an installed configuration is const. The
    // storage address must be set before avatar addresses are built from it.
    ServiceConfig config = *ServiceConfig::Current();
    config.Set("object_storage_url", "https://static.brixo.test", "test");
    ServiceConfig::Install(std::make_shared<const ServiceConfig>(std::move(config)));
    ASSERT_NE(SignIn(), nullptr);
  }

  void ServePicture(const std::string& address, const QColor& color) {
    const std::string path = address.substr(address.find("/bx"));
    Route("GET", path,
          {{"host", "static.brixo.test"},
           {"raw_base64", SolidPng(color).toBase64().toStdString()},
           {"unsigned", true},
           {"headers", {{"Content-Type", "image/png"}}}});
  }

  int RequestsFor(const std::string& target) {
    int count = 0;
    // Compares the whole target, and each match adds 1 to the count.
    for (const Json& request : RequestEvents()) count += json::Text(request, "target") == target;
    return count;
  }

  // Objects released with deleteLater() go only when their deferred delete event is handled.
  // Sending those events now removes old cells from the viewport before its children are looked
  // through.
  static void DeleteReleasedCells() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

// Covers a user with an avatar, a name of emoji, a name that looks like markup and a service, then
// a day header. Neither the emoji nor the tags may change how the name is shown.
TEST_F(ChatCellFactoryTest, TheSenderLineGreysExactlyTheTimeAndTheAvatarArrives) {
  FillCaches(
      {{"users",
        {{{"uid", "u2"}, {"name", "ann"}, {"display_name", "Ann"}, {"avatar", "ann.png"}},
         {{"uid", "u3"}, {"name", "e"}, {"display_name", "\U0001F600\U0001F680"}},
         {{"uid", "u4"}, {"name", "b"}, {"display_name", "<b>x</b>"}}}},
       {"services", {{{"service_id", "s1"}, {"display_name", "Deploys"}, {"avatar", "bot.png"}}}}});
  const auto ann = BXCUserManager::defaultManager()->fetchUserFromCacheByUID("u2");
  // The address depends on the size drawn and the screen scale, so it is asked of the user instead
  // of being written out.
  const std::string annAvatar = *ann->headerURLWithViewSize({35, 35}, BXKUtils::screenScale());
  ASSERT_EQ(annAvatar.rfind("https://static.brixo.test/bxavatar/", 0), 0U) << annAvatar;
  ServePicture(annAvatar, Qt::red);
  ServePicture("https://static.brixo.test/bxstatic/bot.png", Qt::blue);

  struct Case {
    uint64_t fromType;
    std::string uid;
    QString name;
    // An invalid colour stands for a sender without a picture.
    QColor avatar;
  };
  ChatCellFactory factory([] {});
  for (const Case& c : {Case{1, "u2", QStringLiteral("Ann"), Qt::red},
                        Case{1, "u3", QStringLiteral("\U0001F600\U0001F680"), QColor()},
                        Case{1, "u4", QStringLiteral("<b>x</b>"), QColor()},
                        Case{3, "s1", QStringLiteral("Deploys"), Qt::blue}}) {
    SCOPED_TRACE(c.uid);
    auto made = factory.chatCellWithChatData(Row(c.fromType, c.uid, "hi"));
    auto* const cell = dynamic_cast<ChatTextCellView*>(made.get());
    ASSERT_NE(cell, nullptr);
    BXKAttributedLabel& line = *cell->nameLabel();
    EXPECT_EQ(line.stringValue(), c.name);
    // size() counts UTF-16 units, so the name of two emoji is checked in four steps.
    for (qsizetype i = 0; i < c.name.size(); ++i) {
      const QTextCharFormat format = FormatAt(line, i);
      EXPECT_FALSE(format.hasProperty(QTextFormat::ForegroundBrush)) << i;
      EXPECT_EQ(format.font().pixelSize(), 14) << i;
    }
    const QLabel& time = *cell->timeLabel();
    EXPECT_EQ(time.text(), QStringLiteral("09:05"));
    EXPECT_EQ(time.textFormat(), Qt::PlainText);
    EXPECT_EQ(time.font().pixelSize(), 12);
    EXPECT_EQ(time.palette().color(QPalette::WindowText).rgba(), kTimeColor);
    if (c.avatar.isValid()) {
      // The picture arrives after the cell is made. One pixel is enough, as the served picture has
      // a single colour.
      EXPECT_TRUE(WaitFor([cell, c] {
        return cell->avatarImageView()->pixmap().toImage().pixelColor(1, 1) == c.avatar;
      }));
    } else {
      EXPECT_FALSE(cell->avatarImageView()->pixmap().isNull()) << "the member's initial";
    }
  }
  // A shown avatar is kept while the factory lives: another row of the
  // sender shows it at once, without its file.
  QFile::remove(BXKImageCache::sharedImageCache().cachePathForKey(
      QUrl(QString::fromStdString(annAvatar)).toString(QUrl::FullyEncoded)));
  auto again = factory.chatCellWithChatData(Row(1, "u2", "again"));
  EXPECT_FALSE(dynamic_cast<ChatTextCellView&>(*again).avatarImageView()->pixmap().isNull());
  auto day = factory.chatCellWithChatData([] {
    auto header = BXKChatData::createWithDate(At(9, 5));
    header->setIsSectionHeader(true);
    return header;
  }());
  ASSERT_NE(dynamic_cast<ChatDateCellView*>(day.get()), nullptr);
  // Formats the expected date with the default locale, so the test holds whatever language the
  // machine uses.
  EXPECT_EQ(dynamic_cast<ChatDateCellView&>(*day).dateLabel()->text(),
            QLocale().toString(QDate(2026, 5, 10), QStringLiteral("MMM d, yyyy")));
}

// A user missing from the cache, and a service renamed there, show as the
// cache has them once their messages are looked up again.
// A sender named by 20,000 regional indicators shows a line of whole flags
// cut to the name label's width and marked as cut, then the time; a wider
// row shows more of the name.
TEST_F(ChatCellFactoryTest, AHugeSenderNameIsCutToTheLineItShowsOn) {
  // Two regional indicators make one flag, so this is 10,000 flags. Each indicator takes two
  // UTF-16 units, which makes a flag four units long.
  const std::string flags =
      QString::fromStdU32String(std::u32string(20000, U'\U0001F1E9')).toStdString();
  FillCaches({{"users", {{{"uid", "u2"}, {"name", "ann"}, {"display_name", flags}}}}});
  ChatCellFactory factory([] {});
  auto made = factory.chatCellWithChatData(Row(1, "u2", "hi"));
  auto& cell = dynamic_cast<ChatTextCellView&>(*made);
  cell.show();  // a hidden widget hears of its new size only as it shows
  // Checks that the line ends with the ellipsis, the gap and the time, then returns what stands
  // before the ellipsis.
  const auto name = [&cell] {
    const QString line = SenderLine(cell);
    EXPECT_TRUE(line.endsWith(QStringLiteral("\u2026   09:05"))) << line.toStdString();
    return line.left(line.indexOf(QChar(0x2026)));
  };
  const QFontMetricsF metrics(cell.nameLabel()->font());
  const QString flag = QString::fromStdString(flags).left(4);
  qsizetype shown = 0;
  // The widths must grow: each pass expects more of the name than the one before, and the first
  // expects more than nothing.
  for (const int width : {300, 600}) {
    cell.resize(width, 60);
    const QString head = name();
    SCOPED_TRACE(head.size());
    EXPECT_EQ(head.size() % 4, 0) << "whole flags";
    EXPECT_TRUE(QString::fromStdString(flags).startsWith(head));
    const QString cut = QStringLiteral("\u2026");
    // Text advances are fractions and label widths whole pixels, hence the one pixel of leeway.
    EXPECT_LE(metrics.horizontalAdvance(head + cut), cell.nameLabel()->width() + 1);
    const double gap = metrics.horizontalAdvance(QStringLiteral("   "));
    // With one more flag, the name, ellipsis and gap would reach past the start of the time, so
    // the cut is no earlier than needed.
    EXPECT_GT(metrics.horizontalAdvance(head + flag + cut) + gap,
              cell.timeLabel()->x() - cell.nameLabel()->x())
        << "the line is full";
    EXPECT_GT(head.size(), shown);
    shown = head.size();
  }
}

// One factory builds all the cells here, because the point is what it remembers of a sender from
// one cell to the next.
TEST_F(ChatCellFactoryTest, SendersLookedUpAgainShowAsTheCacheHasThem) {
  // The service refuses u2, so the name Ann can come only from the cache filled later.
  Reply("GET", "/api/team/members/u2", {{"code", 500}});
  FillCaches({{"services", {{{"service_id", "s1"}, {"display_name", "Deploys"}}}}});
  ChatCellFactory factory([] {});
  const auto line = [&factory](const std::shared_ptr<BXKChatData>& row) {
    const auto made = factory.chatCellWithChatData(row);
    return SenderLine(dynamic_cast<ChatTextCellView&>(*made));
  };
  const auto fromUser = Row(1, "u2", "hi");
  const auto fromService = Row(3, "s1", "done");
  EXPECT_FALSE(line(fromUser).startsWith(QStringLiteral("Ann")));
  EXPECT_EQ(line(fromService), QStringLiteral("Deploys   09:05"));
  FillCaches({{"users", {{{"uid", "u2"}, {"name", "ann"}, {"display_name", "Ann"}}}},
              {"services", {{{"service_id", "s1"}, {"display_name", "Deploy bot"}}}}});
  EXPECT_EQ(line(fromService), QStringLiteral("Deploys   09:05")) << "kept until looked up";
  // Filling the cache alone does not change a service name already shown; this call makes the
  // factory read both senders again.
  factory.lookUpSenders({fromUser->message(), fromService->message()});
  EXPECT_EQ(line(fromUser), QStringLiteral("Ann   09:05"));
  EXPECT_EQ(line(fromService), QStringLiteral("Deploy bot   09:05"));
}

TEST_F(ChatCellFactoryTest, RowsAskingForOneAvatarAtOnceShareOneDownloadDecodedAtTheSizeDrawn) {
  FillCaches(
      {{"users",
        {{{"uid", "u2"}, {"name", "ann"}, {"display_name", "Ann"}, {"avatar", "ann-large.png"}}}}});
  const auto ann = BXCUserManager::defaultManager()->fetchUserFromCacheByUID("u2");
  const std::string address = *ann->headerURLWithViewSize({35, 35}, BXKUtils::screenScale());
  // Much larger than the avatar is drawn, so a decode at full size would show up in the recorded
  // sizes.
  QImage large(600, 600, QImage::Format_RGB32);
  large.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  large.save(&buffer, "PNG");
  const std::string path = address.substr(address.find("/bx"));
  Route("GET", path,
        {{"host", "static.brixo.test"},
         {"raw_base64", png.toBase64().toStdString()},
         {"unsigned", true},
         {"headers", {{"Content-Type", "image/png"}}}});
  // Starts before the first cell is made, so that no decode is missed.
  const DecodeWatch decodes;
  ChatCellFactory factory([] {});
  // Keeps the eight cells alive together while the one download runs.
  std::vector<std::unique_ptr<BXKTableRowView>> cells;
  for (int i = 0; i < 8; ++i) {
    cells.push_back(factory.chatCellWithChatData(Row(1, "u2", "row " + std::to_string(i))));
  }
  // Points times the screen scale: at scale 2 the picture is 70 by 70 pixels.
  const QSize drawn = QSize(35, 35) * BXKUtils::screenScale();
  for (const auto& made : cells) {
    QLabel* const avatar = dynamic_cast<ChatTextCellView&>(*made).avatarImageView();
    // The initial shows until the picture comes.
    ASSERT_TRUE(
        WaitFor([avatar] { return avatar->pixmap().toImage().pixelColor(1, 1) == Qt::red; }));
    EXPECT_EQ(avatar->pixmap().size(), drawn);
  }
  int downloads = 0;
  for (const Json& request : RequestEvents()) {
    downloads += json::Text(request, "target").find("ann-large") != std::string::npos;
  }
  EXPECT_EQ(downloads, 1);
  // One entry means a single decode served the eight rows, and its size shows that it was made for
  // the size drawn.
  EXPECT_EQ(decodes.sizes(), std::vector<QSize>{drawn});
  EXPECT_EQ(decodes.onMainThread(), 0);
}

// Three rows share u9, which is answered, while u8 is refused. Counting requests shows that a
// sender is asked for once and not once per row.
TEST_F(ChatCellFactoryTest, AMissingSenderIsAskedOnceAndARefusedOneAgainAfterTheRetryInterval) {
  Reply("GET", "/api/team/members/u9",
        {{"code", 200}, {"data", {{"uid", "u9"}, {"name", "zed"}, {"display_name", "Zed"}}}});
  Reply("GET", "/api/team/members/u8", {{"code", 500}});
  Reply("GET", "/api/team/members/u7", {{"code", 500}});
  const MessageCapture log;
  // Reads the log to learn that a failure has been dealt with; the request count tells only that
  // the question was sent.
  const auto failureHandled = [&log](const char* key) {
    return !log.messages().filter(QStringLiteral("sender %1 not found").arg(key)).isEmpty();
  };
  Rows rows;
  for (int i = 0; i < 3; ++i) rows.models.push_back(Row(1, "u9", "row " + std::to_string(i)));
  rows.models.push_back(Row(1, "u8", "refused"));
  rows.table.reloadData();
  rows.table.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rows.table));
  for (int row = 0; row < 4; ++row) ASSERT_NE(rows.Cell(row), nullptr);

  // The answer about u9 brings one reload. The refusals of u8 and u7 bring none, as the count is
  // still 1 further down.
  ASSERT_TRUE(WaitFor([&] { return rows.reloads == 1; }));
  // Until its failure is handled, the question is open and never asked again.
  ASSERT_TRUE(WaitFor([&] { return failureHandled("u:u8"); }));
  EXPECT_TRUE(WaitFor([&] { return SenderLine(*rows.Cell(0)) == QStringLiteral("Zed   09:05"); }));
  // u7 is asked after u8 in this pass: once its failure is back, a second
  // question about u8 would have reached the service.
  rows.models.push_back(Row(1, "u7", "refused too"));
  rows.table.reloadData();
  for (int row = 0; row < 5; ++row) ASSERT_NE(rows.Cell(row), nullptr);
  ASSERT_TRUE(WaitFor([&] { return failureHandled("u:u7"); }));
  EXPECT_EQ(rows.reloads, 1);
  EXPECT_EQ(RequestsFor("/api/team/members/u9"), 1);
  EXPECT_EQ(RequestsFor("/api/team/members/u8"), 1) << "not again within the retry interval";

  Reply("GET", "/api/team/members/u8",
        {{"code", 200}, {"data", {{"uid", "u8"}, {"name", "yan"}, {"display_name", "Yan"}}}});
  // With no interval left, the refusal of u8 is old enough at once, and the reload below may ask
  // again.
  rows.factory.setSenderRetryInterval(std::chrono::milliseconds(0));
  rows.table.reloadData();
  ASSERT_TRUE(WaitFor([&] { return rows.reloads == 2; }));
  EXPECT_TRUE(WaitFor([&] { return SenderLine(*rows.Cell(3)) == QStringLiteral("Yan   09:05"); }));
  EXPECT_EQ(RequestsFor("/api/team/members/u8"), 2);
}

// Members missing from the start-up data, read by uid once they write,
// enter the team's names before their rows draw: one named as the user is,
// one like another member's name, are marked on their first rows, with what
// tells the others apart in the tip.
TEST_F(ChatCellFactoryTest, ASenderReadLateIsMarkedOnItsFirstRow) {
  // The team's names are shared by the whole process. A destructor clears them even when an ASSERT
  // leaves the test early, and after rows is gone, since rows is declared later.
  struct Forget {
    ~Forget() { TeamNames::set({}); }
  } forget;
  TeamNames::set({{QStringLiteral("user:u1"), QStringLiteral("Alice Demo"),
                   QStringLiteral("@alice (alice@brixo.test)")},
                  {QStringLiteral("user:u2"), QStringLiteral("Bob"), QStringLiteral("@bob")}});
  Reply("GET", "/api/team/members/u9",
        {{"code", 200},
         {"data", {{"uid", "u9"}, {"name", "mallory"}, {"display_name", "Alice Demo"}}}});
  // BOB differs from the member Bob in case only and must still be marked.
  Reply("GET", "/api/team/members/u8",
        {{"code", 200}, {"data", {{"uid", "u8"}, {"name", "eve"}, {"display_name", "BOB"}}}});
  Rows rows;
  rows.models = {Row(1, "u9", "hi"), Row(1, "u8", "hello")};
  rows.table.reloadData();
  rows.table.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rows.table));
  struct Case {
    int row;
    QString name;
    QString other;
  };
  for (const Case& c : {Case{0, QStringLiteral("Alice Demo"), QStringLiteral("@alice")},
                        Case{1, QStringLiteral("BOB"), QStringLiteral("@bob")}}) {
    SCOPED_TRACE(c.name.toStdString());
    // The first line that shows the name.
    QString line;
    // Keeps the line from the moment the name first shows. A mark added by a later reload would
    // come too late for the check below.
    ASSERT_TRUE(WaitFor([&] {
      ChatTextCellView* const cell = rows.Cell(c.row);
      line = cell ? cell->nameLabel()->stringValue() : QString();
      return line.startsWith(c.name);
    }));
    EXPECT_EQ(line, c.name + bxk::lookAlikeMark());
    EXPECT_TRUE(rows.Cell(c.row)->nameLabel()->toolTip().contains(c.other));
  }
}

TEST_F(ChatCellFactoryTest, AContentViewLivesInOneCellAtMostThroughReloadsAndScrolling) {
  FillCaches({{"users", {{{"uid", "u2"}, {"name", "ann"}, {"display_name", "Ann"}}}}});
  Rows rows;
  for (int i = 0; i < 12; ++i) rows.models.push_back(Row(1, "u2", "row " + std::to_string(i)));
  rows.table.reloadData();
  rows.table.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rows.table));

  // Counts, for each model's view, the visible cells in the viewport that are its parent. An
  // ASSERT in here leaves the lambda only, not the test.
  const auto check = [&rows] {
    std::map<QWidget*, int> holders;
    for (const auto& model : rows.models) {
      QWidget* const view = model->view();
      ASSERT_NE(view, nullptr);
      for (QObject* child : rows.table.viewport()->children()) {
        auto* const cell = qobject_cast<ChatTextCellView*>(child);
        if (cell && cell->isVisible() && view->parentWidget() == cell) ++holders[view];
      }
      EXPECT_LE(holders[view], 1);
    }
  };
  // Each round rebuilds the cells and scrolls to the end and back, so rows leave the viewport and
  // return, and their content views have to change cells.
  for (int round = 0; round < 3; ++round) {
    rows.table.reloadData();
    rows.table.verticalScrollBar()->setValue(rows.table.verticalScrollBar()->maximum());
    rows.table.verticalScrollBar()->setValue(0);
    DeleteReleasedCells();
    check();
  }
  ChatTextCellView* const first = rows.Cell(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->contentView(), rows.models[0]->view());
  EXPECT_EQ(rows.models[0]->view()->parentWidget(), first);
  // The content's place inside its cell, which the geometry checks of the content tests expect
  // too.
  EXPECT_EQ(rows.models[0]->view()->pos(), QPoint(73, 23));
}

}  // namespace
}  // namespace brixo::test
