/*
 * Checks the file detail screen and its header cell: heights, comments, pictures, documents,
 * navigation and what a screen reader is told. Some tests lay out a bare cell, others put the
 * whole controller in a navigation controller, and both start from one entity with id e1 for which
 * the routes supply server answers. The controller gets its entity and focus wish before its view
 * is made, and the server's copy may replace the comments later. Much of the work ends after the
 * call that began it, so the tests wait for a state and then drain events to catch a late second
 * effect.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QtMath>
#include <memory>
#include <string>
#include <vector>

#include "app/chat/BXKImageView.h"
#include "app/files/BoxViewController.h"
#include "app/files/FileDetailCellView.h"
#include "app/files/FileDetailViewController.h"
#include "app/files/FilePreviewView.h"
#include "app/gallery/GalleryPictures.h"
#include "app/kit/Additions/DateAddition.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/Animation.h"
#include "app/kit/BXKImageCache.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKView.h"
#include "cocoa/BXCComment.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCEntityManager.h"
#include "cocoa/Utils/BXCUtils.h"
#include "tests/app/support/app_session_fixture.h"
#include "tests/app/support/decode_watch.h"
#include "tests/app/support/url_sink.h"
#include "tests/app/support/widget_pixels.h"

namespace brixo::test {
namespace {

// Seconds since the epoch, the same moment as in the server's JSON below, so an entity keeps its
// date when the server copy arrives.
constexpr double kCreatedAt = 1796000000;

// The id e1 is the one the entity and comment routes answer for. Extension and size are set
// because the header's description line is built from them.
std::shared_ptr<BXCEntity> Entity(BXCEntityType type, const std::string& name = "plan.txt") {
  auto entity = BXCEntity::createWithEntityID("e1", name, kCreatedAt, "u2", type);
  entity->setExt("txt");
  entity->setSize(1024);
  return entity;
}

// The part of a title's height beyond 17: a title measuring 34 adds 17, one measuring 17 adds
// nothing. The width is a parameter because the estimate and the laid out cell wrap at different
// widths.
double TitleExtra(const std::string& name, double width) {
  return bxk::heightWithWidth(QString::fromStdString(name), width, 13) - 17;
}

// One pixel is enough, since the pictures compared here are filled with a single colour. No image
// gives an invalid colour that equals neither red nor green, so this can be polled before a
// picture has arrived.
QColor ColorOf(const QImage& image) { return image.isNull() ? QColor() : image.pixelColor(0, 0); }

class FileDetailTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    if (HasFatalFailure()) return;
    Animation::setDefaultDurationMs(0);
    ASSERT_NE(SignIn("u1"), nullptr);
    FillCaches({{"users", {{{"uid", "u2"}, {"name", "bob"}, {"display_name", "Bob"}}}}});
  }

  void TearDown() override {
    // The navigation controller goes before the host. Its view is a child of the host, and a Qt
    // parent deletes its children, so the other order would take the view away from under the
    // controller.
    navigation_.reset();
    host_.reset();
    Animation::setDefaultDurationMs(250);
    AppSessionTest::TearDown();
  }

  // Gives a controller whose view has not been asked for yet, with entity and focus wish already
  // set. A null entity is accepted and means a screen without a file.
  static std::unique_ptr<FileDetailViewController> Make(std::shared_ptr<BXCEntity> entity,
                                                        bool focus = false) {
    std::unique_ptr<ViewController> made =
        Storyboard::main().instantiate(QStringLiteral("FileDetailViewController"));
    auto* const detail = dynamic_cast<FileDetailViewController*>(made.get());
    EXPECT_NE(detail, nullptr);
    // The same object changes hands from the base class pointer to the typed one; only one of the
    // two may own it, or it would be deleted twice.
    made.release();
    std::unique_ptr<FileDetailViewController> owned(detail);
    owned->setEntity(std::move(entity));
    owned->setShouldFocusComment(focus);
    return owned;
  }

  // The detail alone in a side panel, as the chat view opens it.
  FileDetailViewController& OpenAlone(std::shared_ptr<BXCEntity> entity, bool focus = false) {
    // Released here and given to the navigation controller as parent below; the returned reference
    // is valid until navigation_ is reset or replaced.
    FileDetailViewController* const detail = Make(std::move(entity), focus).release();
    detail->view()->resize(300, 600);
    navigation_ = std::make_unique<BXKNavigationController>(detail);
    detail->setParent(navigation_.get());
    // The navigation view gets a parent widget as it has in a side panel. The close button is
    // checked by this view losing its parent, which needs one to begin with.
    host_ = std::make_unique<QWidget>();
    host_->resize(300, 600);
    navigation_->view()->setParent(host_.get());
    host_->show();
    return *detail;
  }

  // The server's answer for e1. The comments given here are the complete list as the server knows
  // it, without those still waiting to be sent.
  void ServeServerCopy(const Json& comments, const std::string& content = "") {
    Reply("GET", "/api/entities/e1",
          {{"code", 200},
           {"data",
            {{"_id", "e1"},
             {"name", "plan.txt"},
             {"type", 6},
             {"created_at", 1796000000},
             {"created_by", {{"uid", "u2"}}},
             {"addition", {{"content", content}}},
             {"comments", comments}}}});
  }

  static Json Accepted(const std::string& text, int64_t at) {
    return {{"content", text}, {"created_at", at}, {"created_by", {{"uid", "u2"}}}};
  }

  // Reads the entity's comments and not the table. The table has one row more than this list,
  // because row 0 is the header.
  static std::vector<std::string> Listed(const FileDetailViewController& detail) {
    std::vector<std::string> texts;
    for (const auto& comment : detail.entity()->comments()) texts.push_back(comment->content());
    return texts;
  }

  // Counts attempts, whether answered, held or refused, over the whole log of the test.
  int Posts() {
    int count = 0;
    for (const Json& request : RequestEvents())
      count += json::Text(request, "target") == "/api/entities/e1/comment";
    return count;
  }

  void Type(FileDetailViewController& detail, const QString& text) {
    // Replaces the whole text without key events, so the handling of Return is not involved. The
    // cursor ends up at the start of the text.
    detail.commentTextField()->setPlainText(text);
  }

  void ServePicture(const std::string& address, Qt::GlobalColor color, bool hold = false) {
    // Only the path of the address makes the route. The picture travels as base64 because raw
    // bytes do not fit into JSON text.
    Route("GET", QUrl(QString::fromStdString(address)).path(QUrl::FullyEncoded).toStdString(),
          {{"raw_base64", SolidPng(color).toBase64().toStdString()},
           {"unsigned", true},
           {"hold", hold},
           {"headers", {{"Content-Type", "image/png"}}}});
  }

  // Members are destroyed in reverse order, so declaring the host first keeps it alive longer than
  // the navigation controller, as in TearDown.
  std::unique_ptr<QWidget> host_;
  std::unique_ptr<BXKNavigationController> navigation_;
};

TEST_F(FileDetailTest, TheHeaderHeightIsEstimatedFromTheKind) {
  std::string longName;
  for (int i = 0; i < 30; ++i) longName += "word ";
  // A 560 by 200 thumbnail scaled to a width of 280 is 100 high, so the header is 196 + 100 plus
  // the extra title height; with no size known 160 stands in for the 100. Type 6 adds 240 to the
  // extra title height. Types 7 and 8 start at a flat 196, even with a name that wraps.
  const struct {
    int32_t type;  // as the server numbers it
    std::string name;
    uint64_t thumbWidth, thumbHeight;
    double expected;
  } cases[] = {
      {6, "a.txt", 0, 0, TitleExtra("a.txt", 243) + 240},
      {6, longName, 0, 0, TitleExtra(longName, 243) + 240},
      {5, "a.png", 560, 200, 196 + TitleExtra("a.png", 243) + 100},
      {5, "a.png", 0, 0, 196 + TitleExtra("a.png", 243) + 160},
      {7, longName, 0, 0, 196},
      {8, "a.erl", 0, 0, 196},
  };
  for (const auto& c : cases) {
    auto entity = Entity(BXCEntityType{c.type}, c.name);
    entity->setThumbWidth(c.thumbWidth);
    entity->setThumbHeight(c.thumbHeight);
    const auto detail = Make(entity);
    // Asking for the view builds it, so the height read next belongs to a loaded screen.
    detail->view();
    EXPECT_DOUBLE_EQ(detail->headerRowHeight(), c.expected) << c.type << " " << c.name;
  }
  // Makes sure the long name wraps at this width; otherwise the second case would only repeat the
  // first.
  EXPECT_GT(TitleExtra(longName, 243), 0);
}

// The single row is the header. Posting without a file must send nothing and must leave the typed
// text in the field.
TEST_F(FileDetailTest, WithoutAFileThereIsOneRowAndNothingIsAsked) {
  FileDetailViewController& detail = OpenAlone(nullptr);
  EXPECT_EQ(detail.tableView()->numberOfRows(), 1);
  Type(detail, "hello");
  // The slot is called directly, so the check does not depend on the button accepting a click.
  detail._postCommentButtonDidClick();
  DrainEvents();
  EXPECT_TRUE(RequestEvents().empty());
  EXPECT_EQ(detail.commentTextField()->toPlainText(), "hello");
}

TEST_F(FileDetailTest, TheServerCopyComesWithTheWaitingCommentsListedOnce) {
  // The refusal keeps the comment waiting in the shared manager, where the screen finds it when it
  // opens later.
  Route("POST", "/api/entities/e1/comment", {{"status", 500}, {"raw", "down"}});
  BXCEntityManager::sharedManager()->postComment("from before", "e1", {}, {});
  ASSERT_TRUE(WaitFor([&] { return Posts() == 1; }));
  ServeServerCopy(Json::array({Accepted("old", 1796000000)}));
  auto entity = Entity(BXCEntityTypeFile);
  entity->setComments({BXCComment::createWithContent("stale", "u2", kCreatedAt)});
  FileDetailViewController& detail = OpenAlone(entity);
  EXPECT_EQ(Listed(detail), std::vector<std::string>({"stale"})) << "as set until the copy";
  ASSERT_TRUE(WaitFor([&] { return Listed(detail).front() == "old"; }));
  // The server copy replaces the list, so "stale" disappears, and the waiting comment is added
  // behind the server's own. Two comments and the header make the three rows below.
  EXPECT_EQ(Listed(detail), std::vector<std::string>({"old", "from before"}));
  EXPECT_EQ(detail.tableView()->numberOfRows(), 3);
  EXPECT_EQ(detail.tableView()->verticalScrollBar()->value(), 0);
  EXPECT_EQ(detail.headerCell().commentsNumLabel()->text(), "2");
}

TEST_F(FileDetailTest, PostedCommentsAreListedAtOnceInOrderAndStayWhenRefused) {
  ServeServerCopy(Json::array());
  Route("POST", "/api/entities/e1/comment", {{"body", {{"code", 200}}}, {"hold", true}});
  FileDetailViewController& detail = OpenAlone(Entity(BXCEntityTypeFile));
  // The request for the server copy is let through first, so that its empty comment list does not
  // arrive in the middle of the typing and posting below.
  ASSERT_TRUE(WaitFor([&] { return !RequestEvents().empty(); }));
  DrainEvents();

  Type(detail, " \n\t ");
  QTest::keyClick(detail.commentTextField(), Qt::Key_Return);
  EXPECT_EQ(detail.commentTextField()->toPlainText(), " \n\t ") << "blank text stays";
  Type(detail, "  first");
  // Setting the text left the cursor at the start; without this move the line break would land in
  // front of the words.
  detail.commentTextField()->moveCursor(QTextCursor::End);
  QTest::keyClick(detail.commentTextField(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(detail.commentTextField()->toPlainText(), "  first\n") << "Shift+Enter breaks the line";
  // The outer spaces are part of the comment and are listed as typed. Trimming decides only
  // whether the text counts as blank.
  Type(detail, "  first  ");
  QTest::keyClick(detail.commentTextField(), Qt::Key_Return);
  Type(detail, "second");
  QTest::mouseClick(detail.postCommentButton(), Qt::LeftButton);
  // The answers are still held at this point, so both comments were listed without waiting for the
  // server, one sent by Return and one by the button.
  EXPECT_EQ(Listed(detail), std::vector<std::string>({"  first  ", "second"}));
  EXPECT_EQ(detail.commentTextField()->toPlainText(), "");
  EXPECT_EQ(detail.postCommentBackView()->height(), 40);
  EXPECT_EQ(detail.tableView()->numberOfRows(), 3);
  Release("POST", "/api/entities/e1/comment");
  ASSERT_TRUE(WaitFor([&] { return Posts() >= 2; }));
  DrainEvents();
  // The accepted comments must not be listed a second time once their answers are in.
  EXPECT_EQ(Listed(detail), std::vector<std::string>({"  first  ", "second"}));

  // The route now refuses and no longer holds, so the third comment fails right away and has to
  // stay in the list all the same.
  Route("POST", "/api/entities/e1/comment", {{"status", 500}, {"raw", "down"}, {"hold", false}});
  Type(detail, "third");
  detail._postCommentButtonDidClick();
  ASSERT_TRUE(WaitFor([&] { return Posts() >= 3; }));
  DrainEvents();
  EXPECT_EQ(Listed(detail), std::vector<std::string>({"  first  ", "second", "third"}));
}

// Expected heights follow the measured text: up to 30 the box is 40, below 70 it is the rounded
// text height plus 10, and from 70 on it keeps its last size. A text of 54 gives 64, and a next
// one of 72 leaves the box at 64.
TEST_F(FileDetailTest, TheCommentBoxGrowsWithItsTextUpToALimit) {
  FileDetailViewController& detail = OpenAlone(nullptr);
  int expected = 40;
  QString text;
  for (int lines = 1; lines <= 8; ++lines) {
    text += (lines > 1 ? "\nline " : "line ") + QString::number(lines);
    const double height = bxk::heightWithWidth(text, 232, 15);
    // There is no branch for 70 and more: expected then keeps the value of the line before, just
    // as the box must.
    if (height <= 30) {
      expected = 40;
    } else if (height < 70) {
      expected = qCeil(height) + 10;
    }
    Type(detail, text);
    EXPECT_EQ(detail.postCommentBackView()->height(), expected) << lines;
  }
  // Eight lines have to pass the growing range; a result of 60 or less would mean the limit was
  // never tested.
  EXPECT_GT(expected, 60) << "reached the limit";
  Type(detail, "");
  EXPECT_EQ(detail.postCommentBackView()->height(), 40);
}

TEST_F(FileDetailTest, BackAndCloseFollowWhereTheScreenWasOpened) {
  Route("GET", "/api/mobile/entities/lite", {{"body", {{"code", 200}, {"data", Json::object()}}}});
  // Pushed on the box.
  {
    std::unique_ptr<ViewController> made =
        Storyboard::main().instantiate(QStringLiteral("BoxViewController"));
    auto* const box = dynamic_cast<BoxViewController*>(made.get());
    // A conversation of this type titles its box "Files", and that title is what the detail's back
    // button has to show.
    box->channelType = BXCChannelTypeIM;
    box->channelID = "u2";
    box->view()->resize(300, 600);
    navigation_ = std::make_unique<BXKNavigationController>(box);
    made.release()->setParent(navigation_.get());
    navigation_->view()->resize(300, 600);
    navigation_->view()->show();
    FileDetailViewController* const detail = Make(Entity(BXCEntityTypeFile), true).release();
    navigation_->pushViewController(detail, false);
    DrainEvents();
    EXPECT_TRUE(detail->closeButton()->isHidden());
    EXPECT_EQ(detail->backButton()->text(), "Files");
    EXPECT_FALSE(detail->backButton()->icon().isNull());
    // focusWidget() names the child that last asked for the focus, so this works even when the
    // test window is not the active one.
    EXPECT_EQ(detail->view()->focusWidget(), detail->commentTextField());
    QTest::mouseClick(detail->backButton(), Qt::LeftButton);
    // The pop is waited for, since the click need not have removed the detail by the time it
    // returns.
    ASSERT_TRUE(WaitFor([&] { return navigation_->viewControllers().size() == 1; }));
    EXPECT_EQ(navigation_->topViewController(), box);
  }
  // Alone.
  FileDetailViewController& detail = OpenAlone(Entity(BXCEntityTypeFile));
  DrainEvents();
  EXPECT_EQ(detail.backButton()->text(), "File Details");
  EXPECT_TRUE(detail.backButton()->icon().isNull());
  EXPECT_FALSE(detail.closeButton()->isHidden());
  // Opened with the default focus wish of false, so the comment field must not take the focus.
  EXPECT_NE(detail.view()->focusWidget(), detail.commentTextField());
  QTest::mouseClick(detail.backButton(), Qt::LeftButton);
  // Events are drained so that a late pop would be seen. With nothing underneath, the count has to
  // stay at one.
  DrainEvents();
  EXPECT_EQ(navigation_->viewControllers().size(), 1) << "back does nothing";
  QTest::mouseClick(detail.closeButton(), Qt::LeftButton);
  // Closing takes the navigation view out of its host; the controller itself still belongs to the
  // fixture.
  EXPECT_TRUE(WaitFor([&] { return navigation_->view()->parentWidget() == nullptr; }));
}

TEST_F(FileDetailTest, APictureHeaderFitsItsThumbnailAndKeepsAFullPictureThatCameFirst) {
  // The preview is 280 wide. A 560 by 200 thumbnail makes it 100 high, and an unknown size falls
  // back to 160.
  const struct {
    uint64_t width, height;
    QSize preview;
  } cases[] = {{560, 200, QSize(280, 100)}, {0, 0, QSize(280, 160)}};
  int n = 0;
  for (const auto& c : cases) {
    // The number makes paths and cache keys differ between the rounds, so the second cannot find
    // pictures the first one cached.
    const std::string tag = std::to_string(++n);
    auto entity = Entity(BXCEntityTypePicture, "pic.png");
    entity->setExt("png");
    entity->setPath("pics/full" + tag);
    entity->setThumb("th" + tag + "_" + std::to_string(c.width) + "x" + std::to_string(c.height) +
                     ".png");
    entity->setThumbWidth(c.width);
    entity->setThumbHeight(c.height);
    // The preview's size is part of the thumbnail's address, so the request seen further down also
    // proves the size that was asked for.
    const QString thumb = QString::fromStdString(
        BXCThumbURLWithThumb(entity->thumb(), c.preview.width(), c.preview.height()));
    const QString full = QString::fromStdString(BXCImageURLWithPath(entity->path(), entity->ext()));
    // Held back so that the green thumbnail can only arrive after the red full picture.
    ServePicture(thumb.toStdString(), Qt::green, true);
    // The full picture is cached, so it comes before the thumbnail.
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    BXKImageCache& cache = BXKImageCache::sharedImageCache();
    cache.storeImage(red, full);
    bool stored = false;
    // Asks the cache for the picture before the cell is laid out; if it were not there yet, the
    // cell would find nothing and the order under test would be lost.
    cache.queryImageForKey(full, [&stored](const QImage& image) { stored = !image.isNull(); });
    ASSERT_TRUE(WaitFor([&stored] { return stored; }));

    FileDetailCellView cell;
    cell.layoutWithEntity(entity);
    ASSERT_NE(cell.preImageView(), nullptr);
    EXPECT_EQ(cell.preImageView()->size(), c.preview);
    // A cached picture is decoded on a worker: it arrives after the layout.
    EXPECT_TRUE(WaitFor([&] { return ColorOf(cell.preImageView()->image()) == QColor(Qt::red); }));
    EXPECT_EQ(cell.preImageView()->originalPath(), cache.cachePathForKey(full));
    EXPECT_EQ(cell.preImageView()->thumbPath(), cache.cachePathForKey(thumb));
    const std::string thumbPath = QUrl(thumb).path().toStdString();
    EXPECT_TRUE(WaitFor([&] {
      return service().TakeEvent(IsRequest("GET", thumbPath)).has_value();
    })) << "the thumbnail is asked at the preview's size";
    Release("GET", thumbPath);
    // The file in the cache shows that the thumbnail has been received. Only after that does a
    // picture that is still red mean that the thumbnail did not replace it.
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(cache.cachePathForKey(thumb)); }));
    DrainEvents();
    EXPECT_EQ(ColorOf(cell.preImageView()->image()), QColor(Qt::red)) << "the full picture stays";
  }
}

TEST_F(FileDetailTest, AFullPictureThatMovesPlaysInTheHeader) {
  // The full picture is a GIF of three frames, so the header must play it and not stop at the
  // first frame.
  auto entity = Entity(BXCEntityTypePicture, "sun.gif");
  entity->setExt("gif");
  entity->setPath("pics/sun");
  entity->setThumbWidth(60);
  entity->setThumbHeight(40);
  const QByteArray gif = GalleryPictures::animatedGif(GalleryPictures::sunFrames(60, 40, 3), 2);
  const QString full = QString::fromStdString(BXCImageURLWithPath(entity->path(), entity->ext()));
  Route("GET", QUrl(full).path(QUrl::FullyEncoded).toStdString(),
        {{"raw_base64", gif.toBase64().toStdString()},
         {"unsigned", true},
         {"headers", {{"Content-Type", "image/gif"}}}});
  QWidget window;
  // The window owns the cell as its parent, so it is not deleted here.
  auto* const cell = new FileDetailCellView(&window);
  cell->layoutWithEntity(entity);
  window.show();
  ASSERT_NE(cell->preImageView(), nullptr);
  ASSERT_TRUE(WaitFor([&] { return cell->preImageView()->isPlayingMovie(); }));
  BXKImageView& preview = *cell->preImageView();
  // Whichever frame is grabbed first, a later grab that differs proves that the picture moves on
  // the screen and is not merely marked as playing.
  const QImage first = preview.grab().toImage();
  EXPECT_TRUE(WaitFor([&] { return preview.grab().toImage() != first; }));
}

TEST_F(FileDetailTest, APictureDraggedOutOfTheHeaderIsTheFullPicture) {
  auto entity = Entity(BXCEntityTypePicture, "wide.jpg");
  entity->setExt("jpg");
  entity->setPath("pics/wide");
  entity->setThumbWidth(2400);
  entity->setThumbHeight(1600);
  // Far larger than the preview, so the picture shown and the picture dragged can be told apart by
  // size alone.
  QImage picture(2400, 1600, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG");
  const QString full = QString::fromStdString(BXCImageURLWithPath(entity->path(), entity->ext()));
  Route("GET", QUrl(full).path(QUrl::FullyEncoded).toStdString(),
        {{"raw_base64", jpeg.toBase64().toStdString()},
         {"unsigned", true},
         {"headers", {{"Content-Type", "image/jpeg"}}}});
  QWidget window;
  auto* const cell = new FileDetailCellView(&window);
  cell->layoutWithEntity(entity);
  window.show();
  ASSERT_NE(cell->preImageView(), nullptr);
  BXKImageView& preview = *cell->preImageView();
  ASSERT_TRUE(WaitFor([&] { return !preview.image().isNull(); }));
  // The header holds a reduced picture, so a drag that used the one on screen would hand out too
  // few pixels.
  EXPECT_LE(preview.image().width(), preview.drawnSize().width()) << "drawn small";
  // The original has to be on disk before the drag is prepared.
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(preview.originalPath()); }));

  // Starts after the header has its picture, so the sizes recorded belong to the drag.
  const DecodeWatch decodes;
  std::unique_ptr<QMimeData> dropped;
  preview.prepareDragData(
      [&dropped](std::unique_ptr<QMimeData> data) { dropped = std::move(data); });
  // The drag data comes through a callback, possibly after the call has returned.
  ASSERT_TRUE(WaitFor([&dropped] { return dropped != nullptr; }));
  ASSERT_EQ(dropped->urls().size(), 1);
  // The dropped file is read as a PNG although the picture was served as a JPEG.
  EXPECT_EQ(QImage(dropped->urls().front().toLocalFile(), "PNG").size(), QSize(2400, 1600));
  EXPECT_EQ(qvariant_cast<QImage>(dropped->imageData()).size(), QSize(2400, 1600));
  // One decode at full size has to serve both the file and the image data, and it must not block
  // the main thread.
  EXPECT_EQ(decodes.sizes(), std::vector<QSize>{QSize(2400, 1600)});
  EXPECT_EQ(decodes.onMainThread(), 0);
}

TEST_F(FileDetailTest, TheHeaderDescribesTheFileAndItsComments) {
  const UrlSink sink;
  const QString size = BXKUtils::fileLengthStringWithLength(1024);
  // The description is the size followed by the upper-case extension, except for type 8, which
  // names the snippet type. Types 6 and 5 can be downloaded, 6 through the download address of its
  // path and 5 through the image address of path and extension.
  const struct {
    int32_t type;  // as the server numbers it
    int comments;
    QString desc;
    bool download;
    std::string opened;
  } cases[] = {
      {8, 0, size + "  Erlang  Code snippet", false, ""},
      {7, 1, size + " TXT", false, ""},
      {6, 2, size + " TXT", true, BXCEntityDownloadURLWithPath("files/plan")},
      {5, 0, size + " TXT", true, BXCImageURLWithPath("files/plan", "txt")},
  };
  for (const auto& c : cases) {
    auto entity = Entity(BXCEntityType{c.type});
    // Set for all four cases, so the table also shows that the other types leave it out of their
    // description.
    entity->setSnippetType("Erlang");
    entity->setPath("files/plan");
    BXCEntity::Comments comments;
    for (int i = 0; i < c.comments; ++i)
      comments.push_back(BXCComment::createWithContent("c", "u2", kCreatedAt));
    entity->setComments(comments);
    FileDetailCellView cell;
    cell.layoutWithEntity(entity);
    EXPECT_EQ(cell.descLabel()->text(), c.desc) << c.type;
    EXPECT_EQ(cell.creatorNameLabel()->text(), "Bob");
    EXPECT_EQ(cell.commentsNumLabel()->text(), QString::number(c.comments));
    // The casts give the list one element type. isHidden() is asked because the cell is never
    // shown, and isVisible() would be false for each of these widgets whatever the comments.
    for (QWidget* widget : {static_cast<QWidget*>(cell.commentWordLabel()),
                            static_cast<QWidget*>(cell.commentsNumLabel()),
                            static_cast<QWidget*>(cell.bottomLineView())})
      EXPECT_EQ(widget->isHidden(), c.comments == 0) << c.type;
    EXPECT_EQ(cell.downloadButton()->isHidden(), !c.download) << c.type;
    // The sink collects over all cases, so each one is measured against the count before its own
    // click.
    const size_t before = sink.opened.size();
    // Called directly even where the button is hidden, so types 7 and 8 must also refuse in the
    // slot itself.
    cell._downloadButtonDidClick();
    if (c.download) {
      ASSERT_EQ(sink.opened.size(), before + 1) << c.type;
      EXPECT_EQ(sink.opened.back().toString().toStdString(), c.opened);
    } else {
      EXPECT_EQ(sink.opened.size(), before);
    }
  }
  // The maker is not in the cache: the name stays empty, but the avatar still has a picture.
  FileDetailCellView uncached;
  uncached.layoutWithEntity(
      BXCEntity::createWithEntityID("e9", "x", kCreatedAt, "nobody", BXCEntityTypeFile));
  EXPECT_EQ(uncached.creatorNameLabel()->text(), "");
  EXPECT_FALSE(uncached.creatorAvatarImageView()->pixmap().isNull()) << "a placeholder avatar";
  ASSERT_NE(uncached.fileView(), nullptr);
  EXPECT_EQ(uncached.fileContentView()->height(), 80);
  EXPECT_TRUE(uncached.fileTitleLabel()->isHidden());
}

// What a screen reader reads as loose texts of `root`: the static texts
// under it, outside any list row.
void LooseTexts(QAccessibleInterface& root, QStringList& texts) {
  // Walks the tree depth first and appends to one list. An invisible child is left out together
  // with everything under it, and a static text without a name is passed over.
  for (int index = 0; index < root.childCount(); ++index) {
    QAccessibleInterface* const child = root.child(index);
    if (!child || child->state().invisible) continue;
    if (child->role() == QAccessible::StaticText && !child->text(QAccessible::Name).isEmpty()) {
      texts.append(child->text(QAccessible::Name));
    }
    LooseTexts(*child, texts);
  }
}

// The detail opens heard as its file: the dialog's description and its
// rows each read as one line, the file first, and no date or size is read
// apart from them.
TEST_F(FileDetailTest, ADetailIsHeardAsItsFileWithNoLooseTexts) {
  // Formatted with the application's own formatter, so the expected text follows the machine's
  // language and time zone.
  const QString date =
      bxk::longDateFormatter().stringFromDate(QDateTime::fromSecsSinceEpoch(kCreatedAt));
  for (const BXCEntityType type : {BXCEntityTypeFile, BXCEntityTypePicture}) {
    SCOPED_TRACE(type == BXCEntityTypeFile ? "a file" : "a picture");
    auto entity = Entity(type, "quarterly plan.txt");
    entity->setComments({BXCComment::createWithContent("Looks good to me", "u2", kCreatedAt)});
    FileDetailViewController& detail = OpenAlone(entity);
    // The header and the one comment.
    ASSERT_EQ(detail.tableView()->numberOfRows(), 2);
    // Title, description, maker and date, in that order. The dialog's description and row 0 must
    // both be exactly this line.
    const QString line =
        "quarterly plan.txt, " + detail.headerCell().descLabel()->text() + ", Bob, " + date;
    QAccessibleInterface* const dialog = QAccessible::queryAccessibleInterface(detail.view());
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Description), line);
    const auto read = [&](int row) {
      return QAccessible::queryAccessibleInterface(detail.tableView()->rowViewAtRow(row, false))
          ->text(QAccessible::Name);
    };
    EXPECT_EQ(read(0), line);
    EXPECT_EQ(read(1), "Bob, " + date + ", Looks good to me");
    QStringList loose;
    LooseTexts(*dialog, loose);
    EXPECT_TRUE(loose.isEmpty()) << loose.join(" | ").toStdString();
    // The next round opens a new screen; the controller again goes before the host that holds its
    // view.
    navigation_.reset();
    host_.reset();
  }
}

// The content loads after the layout, and the height is reported through viewLayoutFinished once
// the page is known. A second layout with the same document must start neither a second load nor a
// second report.
TEST_F(FileDetailTest, ADocumentLoadsAndReportsOnceAfterItsLayout) {
  auto document = Entity(BXCEntityTypeDocument);
  document->setContent("line one\nline two");
  FileDetailCellView cell;
  int reports = 0;
  double reported = 0;
  cell.viewLayoutFinished = [&](double height) {
    ++reports;
    reported = height;
  };
  cell.layoutWithEntity(document);
  ASSERT_NE(cell.documentView(), nullptr);
  // The document view exists only after the first layout, so the spy can be attached no earlier.
  // It misses nothing because the page loads later than that call.
  QSignalSpy loads(cell.documentView(), &FilePreviewView::pageLoaded);
  cell.layoutWithEntity(document);
  EXPECT_EQ(reports, 0) << "never inside the layout";
  ASSERT_TRUE(WaitFor([&] { return reports == 1; }));
  // One report has arrived; draining gives an unwanted second one the chance to show itself.
  DrainEvents();
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(loads.count(), 1);
  // The page's own height, the fixed 196 and the extra title height, this time measured at the
  // cell's title width of 246. A page of 50 under a title of one line would report 246.
  EXPECT_DOUBLE_EQ(reported, cell.documentView()->pageHeight() + 196 +
                                 TitleExtra(cell.fileTitleLabel()->text().toStdString(), 246));

  FileDetailCellView empty;
  // Shares the counter with the first cell, so a count that stays at one means this cell reported
  // nothing.
  empty.viewLayoutFinished = [&reports](double) { ++reports; };
  auto blank = Entity(BXCEntityTypeSnippet);
  empty.layoutWithEntity(blank);
  DrainEvents();
  EXPECT_EQ(reports, 1) << "empty content loads and reports nothing";

  // On the screen the report reloads the table once, with the same header.
  ServeServerCopy(Json::array(), "line one\nline two");
  FileDetailViewController& detail = OpenAlone(document);
  FileDetailCellView* const header = &detail.headerCell();
  // 196 is the height before the page has been measured, so any other value tells that the report
  // has reached the controller.
  ASSERT_TRUE(WaitFor([&] { return detail.headerRowHeight() != 196; }));
  DrainEvents();
  // The reload must reuse the header cell. A new cell would load the document again, report again
  // and cause another reload.
  EXPECT_EQ(&detail.headerCell(), header);
  EXPECT_EQ(header->parentWidget(), detail.tableView()->rowViewAtRow(0, false));
  // Rows are whole pixels high, so the reported height is rounded up and no part of the header is
  // cut off.
  EXPECT_EQ(detail.tableView()->rectOfRow(0).height(), qCeil(detail.headerRowHeight()));
}

}  // namespace
}  // namespace brixo::test
