#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QUrl>
#include <string>
#include <vector>

#include "app/capture/SnipManager.h"
#include "app/chat/ChatUploader.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/EmojiPageView.h"
#include "app/chat/EmojiViewController.h"
#include "app/chat/UploadFileChooser.h"
#include "app/files/UploadFileViewController.h"
#include "app/kit/NotificationCenter.h"
#include "app/kit/Views/BXKTextView.h"
#include "tests/app/support/chat_pane_fixture.h"

namespace brixo::test {
namespace {

// The chat view of channel c1 with its input, upload and emoji buttons.
class ChatViewInputsTest : public ChatPaneTest {
 protected:
  void SetUp() override {
    ChatPaneTest::SetUp();
    if (HasFatalFailure()) return;
    FillCaches(
        {{"channels", {{{"_id", "c1"}, {"name", "dev"}}, {{"_id", "c2"}, {"name", "ops"}}}}});
    folder_ = QString::fromStdString(MakeTempDir("inputs"));
    ShowChannel(QStringLiteral("c1"));
    if (HasFatalFailure()) return;
    input_ = chat_->view()->findChild<BXKTextView*>(QStringLiteral("_chatInputView"));
    ASSERT_NE(input_, nullptr);
  }

  void TearDown() override {
    UploadFileChooser::setChooser({});
    ChatPaneTest::TearDown();
  }

  // The upload sheets opened so far.
  std::vector<UploadFileViewController*> Sheets() const {
    return app().destinations<UploadFileViewController>(QStringLiteral("chat2uploadfile"));
  }

  QString Write(const QString& name, const QByteArray& contents) const {
    QFile file(folder_ + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    return file.fileName();
  }

  QString folder_;
  BXKTextView* input_ = nullptr;
};

TEST_F(ChatViewInputsTest, DroppedPastedCapturedAndChosenFilesOpenTheSheet) {
  const QString path = Write("report.final.pdf", "%PDF body");
  chat_->didDragInFile(*input_, QUrl::fromLocalFile(folder_));
  chat_->didDragInFile(*input_, QUrl::fromLocalFile(folder_ + "/missing.txt"));
  NotificationCenter::defaultCenter().post(kNotifyCaptureEnd);  // cancelled
  EXPECT_TRUE(Sheets().empty());

  chat_->didDragInFile(*input_, QUrl::fromLocalFile(path));
  chat_->didPasteFile(*input_, QUrl::fromLocalFile(path));
  QImage picture(6, 4, QImage::Format_RGB32);
  picture.fill(Qt::green);
  chat_->didPasteImage(*input_, picture);
  NotificationCenter::defaultCenter().post(kNotifyCaptureEnd, {},
                                           {{QStringLiteral("image"), picture}});
  UploadFileChooser::setChooser([&](QWidget*, UploadFileChooser::Chosen chosen) {
    chosen(Write("a b.txt", "text"), folder_);
  });
  QTest::mouseClick(chat_->view()->findChild<QPushButton*>(QStringLiteral("_uploadButton")),
                    Qt::LeftButton);

  const std::vector<UploadFileViewController*> sheets = Sheets();
  ASSERT_EQ(sheets.size(), 5u);
  for (int dropped : {0, 1}) {
    EXPECT_EQ(sheets[dropped]->fileName(), QStringLiteral("report.final.pdf"));
    EXPECT_EQ(sheets[dropped]->fileExtension(), QStringLiteral("pdf"));
  }
  for (int image : {2, 3}) {
    EXPECT_TRUE(sheets[image]->fileName().startsWith(QStringLiteral("From screen capture-")));
    EXPECT_EQ(sheets[image]->fileExtension(), QStringLiteral("png"));
    EXPECT_EQ(sheets[image]->filePreviewImage().size(), QSize(6, 4));
  }
  EXPECT_EQ(sheets[4]->fileNameTextField()->text(), QStringLiteral("a b.txt"));
}

TEST_F(ChatViewInputsTest, ConfirmUploadsIntoTheConversationOpenAtTheStart) {
  chat_->didDragInFile(*input_, QUrl::fromLocalFile(Write("notes.txt", "some notes")));
  ASSERT_EQ(Sheets().size(), 1u);
  QTest::mouseClick(Sheets().front()->uploadButton(), Qt::LeftButton);
  EXPECT_TRUE(chat_->uploader().isUploading());
  chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c2"));
  ASSERT_TRUE(WaitFor([&] { return !chat_->uploader().isUploading(); }));
  const Json request = RequestEvent("POST", "/upload");
  EXPECT_EQ(HeaderValues(request, "addition"), std::vector<std::string>{"1-c1"});
}

TEST_F(ChatViewInputsTest, APickedEmojiGoesInFrontOfTheSelectionAndClosesThePicker) {
  input_->setPlainText(QStringLiteral("a word"));
  QTextCursor word = input_->textCursor();
  word.setPosition(2);
  word.setPosition(6, QTextCursor::KeepAnchor);
  input_->setTextCursor(word);
  QPushButton* const button =
      chat_->view()->findChild<QPushButton*>(QStringLiteral("_emojiButton"));
  EmojiViewController* const picker = OpenEmojiPicker();
  ASSERT_NE(picker, nullptr);
  QWidget* const popup = picker->view()->window();
  EXPECT_TRUE(popup->isVisible());
  EXPECT_LE(popup->geometry().bottom(), button->mapToGlobal(QPoint(0, 0)).y());

  QPushButton* const first = picker->pageView()->buttons().front();
  const QString emoji = first->text();
  QTest::mouseClick(first, Qt::LeftButton);
  EXPECT_EQ(input_->toPlainText(), QStringLiteral("a ") + emoji + QStringLiteral("word"));
  EXPECT_EQ(input_->textCursor().selectedText(), QStringLiteral("word"));
  EXPECT_TRUE(WaitFor([&] { return !popup->isVisible(); }));
}

}  // namespace
}  // namespace brixo::test
