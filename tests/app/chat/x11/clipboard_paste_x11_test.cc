#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <chrono>
#include <memory>
#include <vector>

#include "app/chat/ChatViewController.h"
#include "app/files/UploadFileViewController.h"
#include "app/kit/ClipboardOwner.h"
#include "app/kit/Views/BXKTextView.h"
#include "support/time_scale.h"
#include "tests/app/support/chat_pane_fixture.h"

// Ctrl+V in the message input against the X server's own clipboard, owned
// by xclip, a program of its own: an owner that is there, one that has
// gone, and one that serves a single request (ctest label xvfb).
namespace brixo::test {
namespace {

const QString kXclip = QStringLiteral("xclip");

class ClipboardPasteX11Test : public ChatPaneTest {
 protected:
  void SetUp() override {
    ChatPaneTest::SetUp();
    if (HasFatalFailure()) return;
    if (QStandardPaths::findExecutable(kXclip).isEmpty()) GTEST_SKIP() << "no xclip";
    FillCaches({{"channels", {{{"_id", "c1"}, {"name", "dev"}}}}});
    ShowChannel(QStringLiteral("c1"));
    if (HasFatalFailure()) return;
    input_ = chat_->view()->findChild<BXKTextView*>(QStringLiteral("_chatInputView"));
    ASSERT_NE(input_, nullptr);
    input_->setFocus();
    // A loaded machine may keep xclip from answering for a while.
    patience_ = ClipboardOwner::setPatience(Scaled(std::chrono::milliseconds(10000)));
    for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
      QGuiApplication::clipboard()->clear(mode);
      ASSERT_TRUE(WaitFor([&] { return !HasOwner(mode); })) << "a selection is still owned";
    }
  }

  void TearDown() override {
    ClipboardOwner::setPatience(patience_);
    for (const std::unique_ptr<QProcess>& owner : owners_) {
      ::kill(static_cast<pid_t>(owner->processId()), SIGCONT);
      owner->kill();
      owner->waitForFinished();
    }
    owners_.clear();
    ChatPaneTest::TearDown();
  }

  static QString SelectionName(QClipboard::Mode mode) {
    return mode == QClipboard::Selection ? QStringLiteral("primary") : QStringLiteral("clipboard");
  }

  // Whether some program owns the selection, as another program sees it.
  bool HasOwner(QClipboard::Mode mode = QClipboard::Clipboard) {
    QProcess xclip;
    xclip.start(kXclip, {QStringLiteral("-o"), QStringLiteral("-selection"), SelectionName(mode),
                         QStringLiteral("-t"), QStringLiteral("TARGETS")});
    // This process may own it: it answers while xclip waits.
    EXPECT_TRUE(WaitFor([&] { return xclip.state() == QProcess::NotRunning; }));
    return xclip.exitStatus() == QProcess::NormalExit && xclip.exitCode() == 0;
  }

  // xclip owning the clipboard with `bytes` of the type `target`, in the
  // foreground, and for `loops` requests for data when that is not 0 (asking
  // which types it offers is not one). Returns once it owns the clipboard.
  QProcess& Own(const QByteArray& bytes, const QString& target, int loops = 0,
                QClipboard::Mode mode = QClipboard::Clipboard) {
    auto owner = std::make_unique<QProcess>();
    owner->start(kXclip,
                 {QStringLiteral("-quiet"), QStringLiteral("-selection"), SelectionName(mode),
                  QStringLiteral("-t"), target, QStringLiteral("-loops"), QString::number(loops)});
    EXPECT_TRUE(owner->waitForStarted());
    owner->write(bytes);
    owner->closeWriteChannel();
    EXPECT_TRUE(WaitFor([&] { return HasOwner(mode); })) << "xclip never took the selection";
    owners_.push_back(std::move(owner));
    return *owners_.back();
  }

  void PressCtrlV() { QTest::keyClick(input_, Qt::Key_V, Qt::ControlModifier); }

  std::vector<UploadFileViewController*> Sheets() const {
    return app().destinations<UploadFileViewController>(QStringLiteral("chat2uploadfile"));
  }

  BXKTextView* input_ = nullptr;
  std::vector<std::unique_ptr<QProcess>> owners_;
  std::chrono::milliseconds patience_{};
};

// Every road Qt pastes by as well as Ctrl+V: Qt's own insert of an offer
// without formats crashed.
TEST_F(ClipboardPasteX11Test, PastingWithNoOwnerInsertsNothingAndOpensNoSheet) {
  PressCtrlV();
  QTest::keyClick(input_, Qt::Key_Insert, Qt::ShiftModifier);
  QTest::mouseClick(input_->viewport(), Qt::MiddleButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_TRUE(input_->toPlainText().isEmpty());
  EXPECT_TRUE(Sheets().empty());
  EXPECT_TRUE(app().alerts().isEmpty());
}

TEST_F(ClipboardPasteX11Test, PastingAfterTheOwnerExitedInsertsNothingAndOpensNoSheet) {
  QProcess& owner = Own("from xclip", QStringLiteral("UTF8_STRING"));
  PressCtrlV();
  ASSERT_EQ(input_->toPlainText(), QStringLiteral("from xclip")) << "the paste reads the owner";
  input_->clear();

  owner.kill();
  ASSERT_TRUE(owner.waitForFinished());
  ASSERT_TRUE(WaitFor([&] { return !HasOwner(); }));
  PressCtrlV();
  PressCtrlV();
  EXPECT_TRUE(input_->toPlainText().isEmpty());
  EXPECT_TRUE(Sheets().empty());
}

// xclip serves one request for data, then leaves; the list of types it
// offers is not such a request.
TEST_F(ClipboardPasteX11Test, AnOwnerServingOnceIsPastedOnceAndThenNothing) {
  Own("once", QStringLiteral("UTF8_STRING"), 1);
  PressCtrlV();
  EXPECT_EQ(input_->toPlainText(), QStringLiteral("once"));
  PressCtrlV();
  EXPECT_EQ(input_->toPlainText(), QStringLiteral("once"));
  EXPECT_TRUE(Sheets().empty());

  // A file copied so: one sheet, then nothing.
  const QString path = QString::fromStdString(MakeTempDir("paste")) + "/notes.txt";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("some notes");
  file.close();
  input_->clear();
  Own(QUrl::fromLocalFile(path).toEncoded() + "\r\n", QStringLiteral("text/uri-list"), 1);
  PressCtrlV();
  PressCtrlV();
  ASSERT_EQ(Sheets().size(), 1u);
  EXPECT_EQ(Sheets().front()->fileName(), QStringLiteral("notes.txt"));
  EXPECT_TRUE(input_->toPlainText().isEmpty());
  EXPECT_TRUE(app().alerts().isEmpty());
}

// Text offered only under a type of plain text with a charset parameter, as
// some programs offer it, is pasted by Ctrl+V, Shift+Insert and, from the
// primary selection, the middle click.
TEST_F(ClipboardPasteX11Test, TextOfferedWithACharsetParameterIsPastedEveryWay) {
  const QByteArray text = "caf\xc3\xa9 \xe2\x9c\x93";
  const QString pasted = QString::fromUtf8(text);
  for (const QString& target :
       {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain;charset=UTF-8")}) {
    SCOPED_TRACE(target.toStdString());
    Own(text, target);
    PressCtrlV();
    EXPECT_EQ(input_->toPlainText(), pasted) << "Ctrl+V";
    input_->clear();
    QTest::keyClick(input_, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(input_->toPlainText(), pasted) << "Shift+Insert";
    input_->clear();
    Own(text, target, 0, QClipboard::Selection);
    QTest::mouseClick(input_->viewport(), Qt::MiddleButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(input_->toPlainText(), pasted) << "middle click";
    input_->clear();
  }
  EXPECT_TRUE(Sheets().empty());
  EXPECT_TRUE(app().alerts().isEmpty());
}

// An owner that has hung is not waited on past the patience: the paste
// does nothing, what was typed stays and the next key is typed; an owner
// that answers is read.
TEST_F(ClipboardPasteX11Test, AnOwnerThatDoesNotAnswerIsNotWaitedOn) {
  QProcess& owner = Own("not waited for", QStringLiteral("UTF8_STRING"));
  ASSERT_TRUE(ClipboardOwner::answers(QClipboard::Clipboard));
  ASSERT_EQ(::kill(static_cast<pid_t>(owner.processId()), SIGSTOP), 0);
  ClipboardOwner::setPatience(std::chrono::milliseconds(50));
  EXPECT_FALSE(ClipboardOwner::answers(QClipboard::Clipboard));
  QTest::keyClicks(input_, QStringLiteral("typed"));
  PressCtrlV();
  QTest::keyClick(input_, Qt::Key_Insert, Qt::ShiftModifier);
  QTest::keyClicks(input_, QStringLiteral(" on"));
  EXPECT_EQ(input_->toPlainText(), QStringLiteral("typed on"));

  // Woken, it would answer our probes to windows long gone: another owner.
  ASSERT_EQ(::kill(static_cast<pid_t>(owner.processId()), SIGCONT), 0);
  owner.kill();
  ASSERT_TRUE(owner.waitForFinished());
  ClipboardOwner::setPatience(Scaled(std::chrono::milliseconds(10000)));
  Own("answered", QStringLiteral("UTF8_STRING"));
  EXPECT_TRUE(ClipboardOwner::answers(QClipboard::Clipboard));
  input_->clear();
  PressCtrlV();
  EXPECT_EQ(input_->toPlainText(), QStringLiteral("answered"));
  EXPECT_TRUE(app().alerts().isEmpty());
}

}  // namespace
}  // namespace brixo::test
