/*
 * Runs the demo's hostile channel through the session list, the chat and the box, and checks that
 * names and messages holding markup, file links or climbing paths stay harmless text. The fixture
 * signs in and opens the channel in a real ChatViewController; the tests then reach into its
 * widgets through the rows it built. ExpectLiteral does the text checks, UrlSink records which
 * addresses a click opened, and the last test looks at the file a dragged picture offers. Content
 * arrives while events run, so several steps wait for widgets or images before looking.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <vector>

#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/BXKChatData.h"
#include "app/chat/BXKImageView.h"
#include "app/chat/ChatViewController.h"
#include "app/files/BoxDefaultCellView.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/sessions/SessionViewController.h"
#include "cocoa/Chat/BXCMessage.h"
#include "tests/app/support/demo_session_fixture.h"
#include "tests/app/support/url_sink.h"

namespace brixo::test {
namespace {

// The demo's channel of hostile content, open in the real screens.
class DemoHostileTest : public DemoSessionTest {
 protected:
  void SetUp() override {
    DemoSessionTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(SignInAsPrinted(), nullptr);
    chat_ = std::make_unique<ChatViewController>();
    chat_->view()->resize(760, 560);
    chat_->view()->show();
    chat_->resetData(BXCChannelTypeChannel, QStringLiteral("h1"));
  }

  // Gone while the session it shows is still there.
  void TearDown() override {
    chat_.reset();
    DemoSessionTest::TearDown();
  }

  // The rows of the channel's messages.
  std::vector<std::shared_ptr<BXKChatData>> Rows() const {
    // Section headers and rows that have no view yet are left out, so callers may use a row's
    // message and view straight away.
    std::vector<std::shared_ptr<BXKChatData>> rows;
    for (const auto& row : chat_->chatDatas()) {
      if (!row->isSectionHeader() && row->view()) rows.push_back(row);
    }
    return rows;
  }

  // A missing row is recorded as a failure and returned as null, so the caller must check before
  // using it.
  std::shared_ptr<BXKChatData> Row(const std::string& messageID) const {
    for (const auto& row : Rows()) {
      if (row->message()->messageID() == messageID) return row;
    }
    ADD_FAILURE() << "no row of " << messageID;
    return nullptr;
  }

  std::unique_ptr<ChatViewController> chat_;
};

// `root` shows `text` as it stands somewhere, and no plain label below it
// takes markup for formatting.
void ExpectLiteral(QWidget* root, const QString& text) {
  SCOPED_TRACE(text.toStdString());
  int shown = 0;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  // findChildren does not include the widget it is called on, and the root may itself be the
  // label.
  widgets.prepend(root);
  for (QWidget* widget : widgets) {
    if (auto* const label = qobject_cast<BXKAttributedLabel*>(widget)) {
      shown += label->stringValue().contains(text);
    } else if (auto* const plain = qobject_cast<QLabel*>(widget)) {
      // A QLabel left on automatic format guesses from its text: "<b>dev</b>" would be drawn bold
      // and fails here, while "dev" passes. This holds for every plain label met, whether or not
      // it contains the text looked for.
      EXPECT_TRUE(plain->textFormat() == Qt::PlainText || !Qt::mightBeRichText(plain->text()))
          << plain->objectName().toStdString() << ": " << plain->text().toStdString();
      shown += plain->text().contains(text);
    }
  }
  // Without this, a text that was dropped altogether would pass as harmless.
  EXPECT_GT(shown, 0) << "not shown";
}

TEST_F(DemoHostileTest, TheListTheHeaderTheRowsAndTheBoxShowMarkupAsText) {
  std::unique_ptr<ViewController> made =
      Storyboard::main().instantiate(QStringLiteral("SessionViewController"));
  QWidget* const list = made->view();
  // Lets show() lay the list out and create its widgets without putting a window on the screen.
  list->setAttribute(Qt::WA_DontShowOnScreen);
  list->resize(250, 700);
  list->show();
  ASSERT_TRUE(WaitFor([&] { return !list->findChildren<QLabel*>().isEmpty(); }));
  DrainEvents();
  ExpectLiteral(list, QStringLiteral("<b>hostile</b> & <i>co</i>"));
  ExpectLiteral(list, QStringLiteral("<b>Mallory</b> <img src=x>"));

  ExpectLiteral(chat_->view(), QStringLiteral("<b>hostile</b> & <i>co</i>"));
  ExpectLiteral(chat_->view(), QStringLiteral("<a href=\"file:///etc/passwd\">topic</a>"));
  ExpectLiteral(chat_->view(), QStringLiteral("<b>Mallory</b> <img src=x>"));
  // The first entry is spelled as a pair to give the list its element type; the others can then be
  // bare braces.
  for (const auto& [id, text] : {std::pair{"m201", "<b>not bold</b> <script>alert(1)</script>"},
                                 {"m202", "<i>Mallory</i> renamed"},
                                 {"m203", "../x"},
                                 {"m205", "</pre><script>alert(1)</script>"},
                                 {"m207", "<b>preview</b>"},
                                 {"m208", "<img src=x onerror=alert(1)>"},
                                 {"m209", "<b>comment</b>"},
                                 {"m210", "<b>subject</b>"}}) {
    // Row has already recorded the failure for a missing message, so the remaining ones are still
    // checked.
    if (const auto row = Row(id)) ExpectLiteral(row->view(), QString::fromLatin1(text));
  }

  QTest::mouseClick(chat_->view()->findChild<QPushButton*>(QStringLiteral("_boxButton")),
                    Qt::LeftButton);
  ASSERT_TRUE(
      WaitFor([&] { return chat_->view()->findChildren<BoxDefaultCellView*>().size() == 4; }));
  // The search is narrowed to the cells' parent because messages in the chat contain some of the
  // same texts, such as "../x", and could satisfy the check in place of the box.
  QWidget* const box = chat_->view()->findChild<BoxDefaultCellView*>()->parentWidget();
  for (const char* name : {"../x", "</pre><script>alert(1)</script>", "<i>doc</i>"}) {
    ExpectLiteral(box, QString::fromLatin1(name));
  }
}

TEST_F(DemoHostileTest, FileAddressesOpenNothingWhereAWebAddressOpens) {
  UrlSink sink;
  const QUrl safe(QStringLiteral("https://brixo.test/safe"));
  int fileLinks = 0;
  for (const auto& row : Rows()) {
    for (auto* const label : row->view()->findChildren<BXKAttributedLabel*>()) {
      label->document().size();  // laid out, as drawing it would
      // value_or returns the vector by value, so the loop keeps it alive; a label without links
      // gives an empty one.
      for (const auto& link :
           label->hyperlinkInfos().value_or(std::vector<BXKAttributedLabel::LinkInfo>{})) {
        const QUrl url(link.url);
        // Other web links are skipped, since clicking them would add to the sink and spoil the
        // exact comparison at the end.
        if (url.scheme() != QLatin1String("file") && url != safe) continue;
        fileLinks += url.scheme() == QLatin1String("file");
        ASSERT_FALSE(link.rects.empty()) << label->stringValue().toStdString();
        QTest::mouseClick(label, Qt::LeftButton, {}, link.rects.front().center().toPoint());
      }
    }
  }
  // Guards against passing because no file link was there to click.
  EXPECT_GE(fileLinks, 3) << "the card's title and author and the preview's name";
  // The web address is the control: it shows that these clicks do open links, so the absence of
  // file addresses means something. It must have been opened exactly once.
  EXPECT_EQ(sink.opened, std::vector<QUrl>{safe});
}

TEST_F(DemoHostileTest, APictureNamedToClimbOutIsDraggedOutInsideItsFolder) {
  const auto row = Row("m204");
  ASSERT_NE(row, nullptr);
  // The row's view may be released and made again while the table lays out:
  // look the picture up anew each time.
  const auto picture = [&row] { return row->view()->findChild<BXKImageView*>(); };
  ASSERT_NE(picture(), nullptr);
  ASSERT_TRUE(WaitFor([&] { return !picture()->image().isNull(); })) << "thumbnail not served";
  EXPECT_EQ(picture()->imageName(), QStringLiteral("../x"));
  const auto data = picture()->dragMimeData();
  ASSERT_EQ(data->urls().size(), 1);
  const QFileInfo file(data->urls().front().toLocalFile());
  EXPECT_EQ(file.fileName(), QStringLiteral("x"));
  // Dropping the last part of the file's directory must leave the temporary directory: /tmp/abc/x
  // has the directory /tmp/abc, which gives /tmp. Had the name climbed out to /tmp/x, the
  // directory /tmp would give an empty string.
  EXPECT_EQ(file.dir().path().section(QLatin1Char('/'), 0, -2), QDir::tempPath());
}

}  // namespace
}  // namespace brixo::test
