#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "app/chat/BXKAttributedLabel.h"
#include "tests/app/support/app_test.h"

// Text selected in a message on X11 is the primary selection, which another
// program pastes with a middle click: read here by xclip, a program of its
// own, from the virtual X server (ctest label xvfb).
namespace brixo::test {
namespace {

class PrimarySelectionX11Test : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
      GTEST_SKIP() << "no xclip";
    label_.setStringValue(QStringLiteral("Deploy is green on staging"));
    label_.resize(400, 40);
    label_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label_));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"), QClipboard::Selection);
  }

  // The primary selection as another program reads it.
  QString ReadPrimary() {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary")});
    // This process owns the selection: it answers while xclip waits.
    EXPECT_TRUE(WaitFor([&] { return xclip.state() == QProcess::NotRunning; }));
    return QString::fromUtf8(xclip.readAllStandardOutput());
  }

  // The middle of the text's one line, where a press lands on a character.
  int LineMiddle() {
    const QTextBlock block = label_.document().firstBlock();
    const QTextLine line = block.layout()->lineAt(0);
    return static_cast<int>(block.layout()->position().y() + line.y() + line.height() / 2);
  }

  void Send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, label_.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&label_, &event);
  }

  BXKAttributedLabel label_;
};

TEST_F(PrimarySelectionX11Test, ADraggedSelectionIsThePrimarySelection) {
  const int middle = LineMiddle();
  Send(QEvent::MouseButtonPress, QPoint(1, middle), Qt::LeftButton);
  Send(QEvent::MouseMove, QPoint(label_.width() - 1, middle), Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, QPoint(label_.width() - 1, middle), Qt::NoButton);
  ASSERT_EQ(label_.selectedText(), QStringLiteral("Deploy is green on staging"));
  EXPECT_EQ(ReadPrimary(), QStringLiteral("Deploy is green on staging"));
  // The clipboard itself is left to Ctrl+C.
  EXPECT_NE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), label_.selectedText());
}

TEST_F(PrimarySelectionX11Test, ADoubleClickedWordIsThePrimarySelectionAndAClickChangesNothing) {
  const int middle = LineMiddle();
  Send(QEvent::MouseButtonPress, QPoint(3, middle), Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, QPoint(3, middle), Qt::NoButton);
  EXPECT_EQ(ReadPrimary(), QStringLiteral("before")) << "a click selects nothing";
  Send(QEvent::MouseButtonDblClick, QPoint(3, middle), Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, QPoint(3, middle), Qt::NoButton);
  ASSERT_EQ(label_.selectedText(), QStringLiteral("Deploy"));
  EXPECT_EQ(ReadPrimary(), QStringLiteral("Deploy"));
}

}  // namespace
}  // namespace brixo::test
