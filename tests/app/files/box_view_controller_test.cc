/*
 * Drives the box screen, a paged list of a conversation's files with filter buttons, against
 * scripted server answers. The fixture signs in, fills the caches and shows the screen inside a
 * navigation controller; each test routes its pages before opening the screen, then clicks, waits
 * for rows and looks at the requests. An answer can be held and released later, which lets a test
 * look at the screen between a click and its answer. Page routes and request counts go through the
 * same target string, so both follow a change of the query together.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QtMath>
#include <memory>
#include <string>
#include <vector>

#include "app/files/BoxDefaultCellView.h"
#include "app/files/BoxViewController.h"
#include "app/files/FileDetailViewController.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/Animation.h"
#include "app/kit/RefreshScrollView/BXKRefreshFooter.h"
#include "app/kit/RefreshScrollView/BXKRefreshScrollView.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKView.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/Utils/BXCUtils.h"
#include "tests/app/support/app_session_fixture.h"
#include "tests/app/support/url_sink.h"

namespace brixo::test {
namespace {

constexpr BXCEntityType kAll = BXCEntityTypeAll;
constexpr BXCEntityType kPicture = BXCEntityTypePicture;
constexpr BXCEntityType kSnippet = BXCEntityTypeSnippet;
constexpr BXCEntityType kDocument = BXCEntityTypeDocument;

// An empty name becomes the id plus ".txt", so File("p0", kPicture) is named p0.txt although it is
// a picture. The maker u2 has to stay the user cached in SetUp, because the row test expects Bob's
// name.
Json File(const std::string& id, BXCEntityType type, const std::string& name = "",
          Json addition = Json::object()) {
  return {{"_id", id},
          {"name", name.empty() ? id + ".txt" : name},
          {"type", static_cast<int32_t>(type)},
          {"created_at", 1796000000},
          {"created_by", {{"uid", "u2"}}},
          {"addition", addition}};
}

// The total counts the files of this page alone: a first page of two files says 2 even where a
// test serves a second page after it.
Json Page(const std::vector<Json>& files) {
  return {{"code", 200}, {"data", {{"entities", files}, {"total", files.size()}}}};
}

class BoxViewControllerTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only, so the failure has to be
    // looked for here before the session is used.
    if (HasFatalFailure()) return;
    Animation::setDefaultDurationMs(0);
    ASSERT_NE(SignIn("u1"), nullptr);
    // u2 makes the files that File() builds. Of the two channels g1 has visibility 2 and is the
    // one titled "Group Files" below; cX is absent, which makes it the uncached conversation of
    // the title test.
    FillCaches({{"users", {{{"uid", "u2"}, {"name", "bob"}, {"display_name", "Bob"}}}},
                {"channels",
                 {{{"_id", "c1"}, {"name", "general"}},
                  {{"_id", "g1"}, {"name", "ops"}, {"visibility", 2}}}}});
  }

  void TearDown() override {
    // The screen is destroyed while the session still exists. From here box_ dangles, since the
    // navigation controller owned the box.
    navigation_.reset();
    Animation::setDefaultDurationMs(250);
    AppSessionTest::TearDown();
  }

  // The whole target including the order of its parameters, because Asked() compares it as one
  // string. Page 2 of c1 ends in "&page=2&size=20&ref_type=1&ref_id=c1".
  static std::string ListPath(BXCEntityType kind, uint64_t page,
                              const std::string& conversation = "c1", uint64_t type = 1) {
    return "/api/mobile/entities/lite?type=" + std::to_string(static_cast<int32_t>(kind)) +
           "&created_by=&page=" + std::to_string(page) +
           "&size=20&ref_type=" + std::to_string(type) + "&ref_id=" + conversation;
  }

  // With hold set the request is received but its answer waits for Release(), which keeps the
  // screen in its "asked, not answered" state for as long as a test needs.
  void Serve(BXCEntityType kind, uint64_t page, const std::vector<Json>& files, bool hold = false,
             const std::string& conversation = "c1", uint64_t type = 1) {
    Route("GET", ListPath(kind, page, conversation, type), {{"body", Page(files)}, {"hold", hold}});
  }

  // Counts over the whole log of the test, so a second request for the same page gives 2, not 1.
  // The conversation type is left at its default of 1; requests for another type are not counted.
  int Asked(BXCEntityType kind, uint64_t page, const std::string& conversation = "c1") {
    int count = 0;
    for (const Json& request : RequestEvents())
      count += json::Text(request, "target") == ListPath(kind, page, conversation);
    return count;
  }

  // The box as the side panel holds it: the root of a navigation controller.
  BoxViewController& Open(const std::string& conversation = "c1", uint64_t type = 1) {
    // The conversation is set before view() is first called, so the view never exists without one.
    // Calling Open() again replaces navigation_ and destroys the earlier box, so references from
    // an earlier call must not be kept.
    std::unique_ptr<ViewController> made =
        Storyboard::main().instantiate(QStringLiteral("BoxViewController"));
    box_ = dynamic_cast<BoxViewController*>(made.get());
    // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_NE(box_, nullptr);
    box_->channelType = static_cast<BXCChannelType>(type);
    box_->channelID = QString::fromStdString(conversation);
    box_->view()->resize(300, 600);
    navigation_ = std::make_unique<BXKNavigationController>(box_);
    // Ownership passes from the unique_ptr to the navigation controller as parent; box_ stays a
    // plain pointer to it.
    made.release()->setParent(navigation_.get());
    navigation_->view()->resize(300, 600);
    navigation_->view()->show();
    return *box_;
  }

  std::vector<std::string> Rows() const {
    std::vector<std::string> ids;
    for (const auto& entity : box_->entities()) ids.push_back(entity->entityID());
    return ids;
  }

  // Waits for the controller's entities and then checks that the table has as many rows, so a list
  // that changed without a table reload fails here. An empty list that is already empty passes at
  // once, without waiting for any answer.
  bool WaitRows(const std::vector<std::string>& ids) {
    const bool shown = WaitFor([&] { return Rows() == ids; });
    EXPECT_EQ(box_->tableView()->numberOfRows(), static_cast<int>(ids.size()));
    return shown;
  }

  void Click(BXCEntityType kind) { QTest::mouseClick(box_->filterButton(kind), Qt::LeftButton); }

  BoxDefaultCellView& Row(int row) {
    // The cast to a reference throws std::bad_cast for a row view of another class, so a test
    // stops there instead of using a wrong cell.
    return dynamic_cast<BoxDefaultCellView&>(*box_->tableView()->rowViewAtRow(row, true));
  }

  std::unique_ptr<BXKNavigationController> navigation_;
  BoxViewController* box_ = nullptr;
};

// pageOfKind() is the page to ask for next. An empty answer must not advance it: the opening
// request and the two pulls all ask for page 1, which makes three requests and none for page 2.
TEST_F(BoxViewControllerTest, AnEmptyConversationAsksForPageOneAtEveryPull) {
  Serve(kAll, 1, {});
  BoxViewController& box = Open();
  ASSERT_TRUE(WaitFor([&] { return Asked(kAll, 1) == 1; }));
  for (int pull = 2; pull <= 3; ++pull) {
    box.refreshScrollView()->refreshFooter()->beginRefreshing();
    ASSERT_TRUE(WaitFor([&] { return Asked(kAll, 1) == pull; })) << pull;
    // The footer has to come to rest before the next pull, so that each round begins a refresh of
    // its own.
    ASSERT_TRUE(WaitFor([&] { return !box.refreshScrollView()->refreshFooter()->isRefreshing(); }));
  }
  EXPECT_EQ(box.pageOfKind(kAll), 1u);
  EXPECT_EQ(Asked(kAll, 2), 0);
  EXPECT_EQ(box.tableView()->numberOfRows(), 0);
}

// Both clicks go out before any answer has moved the page on, so both ask for page 1. The rows
// must still be p1, p2 and not p1, p2, p1, p2, and the next page must be 2, not 3.
TEST_F(BoxViewControllerTest, TwoClicksBeforeTheAnswerAppendThePageOnce) {
  Serve(kAll, 1, {File("p0", kPicture), File("d0", kDocument)});
  Serve(kPicture, 1, {File("p1", kPicture), File("p2", kPicture)}, true);
  Serve(kPicture, 2, {File("p3", kPicture)});
  BoxViewController& box = Open();
  ASSERT_TRUE(WaitRows({"p0", "d0"}));
  Click(kPicture);
  Click(kPicture);
  EXPECT_EQ(WaitHeld(), ListPath(kPicture, 1));
  EXPECT_EQ(WaitHeld(), ListPath(kPicture, 1));
  EXPECT_EQ(Rows(), std::vector<std::string>({"p0"})) << "All's pictures until the first page";
  Release("GET", ListPath(kPicture, 1));
  ASSERT_TRUE(WaitRows({"p1", "p2"}));
  // Pending events are run before the second look, so that a late repeat of the page would show up
  // in the rows.
  DrainEvents();
  EXPECT_EQ(Rows(), std::vector<std::string>({"p1", "p2"}));
  EXPECT_EQ(box.pageOfKind(kPicture), 2u);
  Click(kPicture);
  ASSERT_TRUE(WaitRows({"p1", "p2", "p3"})) << "the shown filter appends its next page";
  // Each kind counts its own pages: All has loaded one page and stays at 2 while the pictures move
  // on.
  EXPECT_EQ(box.pageOfKind(kAll), 2u);
}

TEST_F(BoxViewControllerTest, ADocumentClickShowsAllsDocumentsUntilItsFirstPageReplacesThem) {
  const struct {
    std::string conversation;
    std::vector<Json> firstPage;
    std::vector<std::string> rows;
  } cases[] = {{"c1", {File("d1", kDocument)}, {"d1"}}, {"c2", {}, {}}};
  for (const auto& c : cases) {
    Serve(kAll, 1, {File("d0", kDocument), File("s0", kSnippet)}, false, c.conversation);
    Serve(kDocument, 1, c.firstPage, true, c.conversation);
    Open(c.conversation);
    ASSERT_TRUE(WaitRows({"d0", "s0"}));
    Click(kDocument);
    EXPECT_EQ(WaitHeld(), ListPath(kDocument, 1, c.conversation));
    EXPECT_EQ(Rows(), std::vector<std::string>({"d0"}));
    Release("GET", ListPath(kDocument, 1, c.conversation));
    EXPECT_TRUE(WaitRows(c.rows)) << c.conversation;
  }
}

// The picture answer arrives while snippets are shown. It has to be stored under its own kind and
// leave the visible rows alone.
TEST_F(BoxViewControllerTest, AnAnswerForAKindNotShownChangesNoRows) {
  Serve(kAll, 1, {});
  Serve(kPicture, 1, {File("p1", kPicture)}, true);
  Serve(kSnippet, 1, {File("s1", kSnippet)});
  Serve(kPicture, 2, {});
  BoxViewController& box = Open();
  Click(kPicture);
  EXPECT_EQ(WaitHeld(), ListPath(kPicture, 1));
  Click(kSnippet);
  ASSERT_TRUE(WaitRows({"s1"}));
  Release("GET", ListPath(kPicture, 1));
  // The rows are meant to stay as they are and cannot tell when the answer has arrived, so the
  // page counter is waited for instead.
  ASSERT_TRUE(WaitFor([&] { return box.pageOfKind(kPicture) == 2; }));
  EXPECT_EQ(Rows(), std::vector<std::string>({"s1"}));
  // The rows are read right after the click without a wait, so p1 can only come from what was
  // kept.
  Click(kPicture);
  EXPECT_EQ(Rows(), std::vector<std::string>({"p1"})) << "kept for the next click";
}

// The snippet filter is clicked twice in a row to cover a click on the filter already shown. The
// round ends on All, so its twenty rows are back when the scroll range is checked at the end.
TEST_F(BoxViewControllerTest, EveryClickMovesTheIndicatorAndScrollsToTheTop) {
  std::vector<Json> many;
  for (int i = 0; i < 20; ++i) many.push_back(File("f" + std::to_string(i), BXCEntityTypeFile));
  Serve(kAll, 1, many);
  // The bare path answers the lists that have no route of their own, here with an empty page.
  Route("GET", "/api/mobile/entities/lite", {{"body", Page({})}});
  BoxViewController& box = Open();
  ASSERT_TRUE(WaitFor([&] { return box.tableView()->numberOfRows() == 20; }));
  QScrollBar& bar = *box.refreshScrollView()->verticalScrollBar();
  for (const BXCEntityType kind : {kDocument, kSnippet, kSnippet, kPicture, kAll}) {
    // The list is moved to its end first; otherwise a value of 0 after the click would prove
    // nothing.
    bar.setValue(bar.maximum());
    Click(kind);
    EXPECT_TRUE(WaitFor([&] {
      return box.selectedIndicator()->x() == box.filterButton(kind)->x();
    })) << static_cast<int32_t>(kind);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(box.selectedIndicator()->y(), 77);
  }
  EXPECT_GT(bar.maximum(), 0) << "twenty rows do not fit";
}

TEST_F(BoxViewControllerTest, TitleAndRowMenuFollowTheConversation) {
  const UrlSink sink;
  Route("GET", "/api/mobile/entities/lite", {{"body", Page({File("f1", BXCEntityTypeFile)})}});
  // The title depends on the conversation type and the cached visibility, and an uncached channel
  // is still titled "Channel Files". The menu needs more: of these four cases only the cached c1
  // offers to open the file in the browser.
  const struct {
    std::string conversation;
    uint64_t type;
    QString title;
    bool openInBrowser;
  } cases[] = {{"c1", 1, "Channel Files", true},
               {"g1", 1, "Group Files", false},
               {"u2", 2, "Files", false},
               {"cX", 1, "Channel Files", false}};
  for (const auto& c : cases) {
    BoxViewController& box = Open(c.conversation, c.type);
    EXPECT_EQ(box.titleLabel()->text(), c.title);
    EXPECT_EQ(box.view()->windowTitle(), c.title);
    ASSERT_TRUE(WaitFor([&] { return box.tableView()->numberOfRows() == 1; }));
    QTest::mouseClick(Row(0).moreButton(), Qt::LeftButton);
    // A row with no entry opens no menu.
    ASSERT_EQ(box.entityMenu() != nullptr, c.openInBrowser) << c.conversation;
    if (c.openInBrowser) {
      const QList<QAction*> items = box.entityMenu()->actions();
      ASSERT_EQ(items.size(), 1);
      EXPECT_EQ(items.front()->text(), "Open in brower");
      items.front()->trigger();
      ASSERT_EQ(sink.opened.size(), 1u);
      EXPECT_EQ(sink.opened.back().toString().toStdString(), BXCEntityURLWithEntityID("f1"));
      box.entityMenu()->hide();
    }
  }
  // The total is still one after four conversations, so no other case opened an address.
  EXPECT_EQ(sink.opened.size(), 1u);
}

TEST_F(BoxViewControllerTest, RowsShowTheFileAndOpenItsDetail) {
  std::string longName;
  for (int i = 0; i < 20; ++i) longName += "word ";
  Serve(kAll, 1,
        {File("f1", BXCEntityTypeFile, "report.PDF", {{"ext", "PDF"}}),
         File("f2", BXCEntityTypeFile, longName),
         File("p1", kPicture, "pic.png", {{"thumbnail", ""}})});
  BoxViewController& box = Open();
  ASSERT_TRUE(WaitRows({"f1", "f2", "p1"}));
  // Row height is the name's wrapped height at width 226, rounded up, plus 57: a name measuring
  // 32.5 would give 33 + 57 = 90. The picture row is not part of this check.
  for (int row = 0; row < 2; ++row) {
    const QString name = QString::fromStdString(box.entities().at(row)->name());
    EXPECT_EQ(box.tableView()->rectOfRow(row).height(),
              qCeil(bxk::heightWithWidth(name, 226, 13)) + 57);
  }
  // Shows that the hundred characters of the long name really wrap; without that both heights
  // would test the same single line.
  EXPECT_GT(box.tableView()->rectOfRow(1).height(), box.tableView()->rectOfRow(0).height());
  EXPECT_EQ(Row(0).usernameLabel()->text(), "Bob");
  EXPECT_EQ(Row(0).titleLabel()->text(), "report.PDF");
  // A screen reader reads each row's file with its date and maker.
  for (int row = 0; row < 3; ++row) {
    BoxDefaultCellView& cell = Row(row);
    const QString read = QAccessible::queryAccessibleInterface(&cell)->text(QAccessible::Name);
    EXPECT_EQ(read, cell.titleLabel()->text() + ", " + cell.dateLabel()->text() + ", Bob");
    EXPECT_FALSE(cell.dateLabel()->text().isEmpty());
  }
  BoxDefaultCellView& first = Row(0);
  const QPointF at(2, 2);
  // The enter event is sent straight to the row, so the result does not depend on where the real
  // pointer is.
  QEnterEvent enter(at, at, at);
  QApplication::sendEvent(&first, &enter);
  EXPECT_TRUE(first.moreButton()->isVisible() && first.commentButton()->isVisible());
  EXPECT_FALSE(first.shareButton()->isVisible());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&first, &leave);
  EXPECT_FALSE(first.moreButton()->isVisible() || first.commentButton()->isVisible());

  // Both ways in open the same file; they differ in whether the comment field is to get the focus.
  const struct { bool viaComment; } opens[] = {{true}, {false}};
  for (const auto& open : opens) {
    if (open.viaComment) {
      Row(0).commentButton()->click();
    } else {
      const QRect first = box.tableView()->rectOfRow(0);
      QTest::mouseClick(box.tableView()->viewport(), Qt::LeftButton, {},
                        QPoint(5, first.center().y()));
    }
    ASSERT_EQ(navigation_->viewControllers().size(), 2);
    auto* const detail = dynamic_cast<FileDetailViewController*>(navigation_->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->entity()->entityID(), "f1");
    EXPECT_EQ(detail->shouldFocusComment(), open.viaComment);
    // The click must leave no row selected behind the detail.
    EXPECT_EQ(box.tableView()->selectedRow(), -1);
    navigation_->popViewControllerAnimated(false);
    // Pending work of the pop is finished here, as the next round expects exactly two controllers
    // after its own push.
    DrainEvents();
  }
  for (const Json& request : RequestEvents())
    EXPECT_EQ(json::Text(request, "target").find("/thumb/"), std::string::npos)
        << "an empty thumbnail name asks for nothing";
}

}  // namespace
}  // namespace brixo::test
