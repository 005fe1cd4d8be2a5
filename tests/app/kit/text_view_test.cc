#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QObject>
#include <QTest>
#include <QTextCursor>
#include <QUrl>
#include <memory>
#include <vector>

#include "app/kit/Views/BXKTextView.h"
#include "tests/app/support/app_test.h"

namespace {

class RecordingOwner : public QObject, public BXKTextViewDelegate, public BXKTextDelegate {
 public:
  void didDragInFile(BXKTextView& /*textView*/, const QUrl& url) override {
    dragged.push_back(url);
  }
  void didPasteFile(BXKTextView& /*textView*/, const QUrl& url) override {
    pastedFiles.push_back(url);
  }
  void didPasteImage(BXKTextView& /*textView*/, const QImage& image) override {
    pastedImages.push_back(image);
  }
  bool doCommandBySelector(BXKTextView& /*textView*/, const QString& selector) override {
    commands.push_back(selector);
    return swallowCommands;
  }
  void textDidChange(BXKTextView& /*textView*/) override { ++textChanges; }
  void textViewDidChangeSelection(BXKTextView& /*textView*/) override { ++selectionChanges; }

  std::vector<QUrl> dragged;
  std::vector<QUrl> pastedFiles;
  std::vector<QImage> pastedImages;
  std::vector<QString> commands;
  bool swallowCommands = false;
  int textChanges = 0;
  int selectionChanges = 0;
};

class BXKTextViewTest : public brixo::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    if (HasFatalFailure()) return;
    view.setInputDelegate(&owner);
    view.setTextDelegate(&owner);
    view.show();
    view.setFocus();
  }

  void putOnClipboard(std::unique_ptr<QMimeData> data) {
    QApplication::clipboard()->setMimeData(data.release());
  }

  // Drops `data` on `target` after one move; whether the drop was taken.
  static bool drop(BXKTextView& target, QMimeData& data) {
    const QPointF at(10, 10);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted()) << "entering is accepted so moves arrive";
    EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction) << "with no operation";
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target.viewport(), &move);
    EXPECT_EQ(move.isAccepted() && move.dropAction() == Qt::CopyAction, target.canDragIn());
    QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target.viewport(), &dropped);
    return dropped.isAccepted();
  }

  RecordingOwner owner;
  BXKTextView view;
};

TEST_F(BXKTextViewTest, PasteHandsFilesAndImagesToTheDelegateAndInsertsText) {
  const QUrl file = QUrl::fromLocalFile(QDir::tempPath() + "/report.pdf");
  auto files = std::make_unique<QMimeData>();
  files->setUrls({file, QUrl::fromLocalFile(QDir::tempPath())});
  files->setText("should not be inserted");
  putOnClipboard(std::move(files));
  QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(owner.pastedFiles, std::vector<QUrl>{file});
  EXPECT_TRUE(view.toPlainText().isEmpty());

  QImage picture(4, 3, QImage::Format_RGB32);
  picture.fill(Qt::red);
  auto image = std::make_unique<QMimeData>();
  image->setImageData(picture);
  image->setUrls({QUrl("https://example.com/a.png")});  // not all local: not a file paste
  putOnClipboard(std::move(image));
  QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(owner.pastedImages.size(), 1u);
  EXPECT_EQ(owner.pastedImages.front().size(), QSize(4, 3));
  EXPECT_TRUE(view.toPlainText().isEmpty());
  EXPECT_EQ(owner.textChanges, 0);

  QApplication::clipboard()->setText("hello");
  QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(view.toPlainText(), "hello");
  EXPECT_EQ(owner.pastedFiles.size(), 1u);
  EXPECT_EQ(owner.pastedImages.size(), 1u);
  EXPECT_EQ(owner.textChanges, 1) << "a paste is the user's edit";
}

TEST_F(BXKTextViewTest, UnreadableClipboardImageInsertsNothing) {
  auto broken = std::make_unique<QMimeData>();
  broken->setData("image/png", "not a png");
  putOnClipboard(std::move(broken));
  QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(owner.pastedImages.empty());
  EXPECT_TRUE(view.toPlainText().isEmpty());
}

TEST_F(BXKTextViewTest, PasteWithoutDelegateAfterOwnerIsGoneDoesNothing) {
  BXKTextView orphan;
  {
    RecordingOwner gone;
    orphan.setInputDelegate(&gone);
  }
  EXPECT_EQ(orphan.inputDelegate(), nullptr);
  auto files = std::make_unique<QMimeData>();
  files->setUrls({QUrl::fromLocalFile(QDir::tempPath() + "/a.txt")});
  putOnClipboard(std::move(files));
  QTest::keyClick(&orphan, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(orphan.toPlainText().isEmpty());
}

TEST_F(BXKTextViewTest, ShortcutsAreTakenOnlyWithExactlyCtrlOrCtrlShift) {
  view.setPlainText("hello");
  view.selectAll();
  struct Case {
    Qt::KeyboardModifiers modifiers;
    bool copies;
  };
  for (const Case& c :
       {Case{Qt::AltModifier | Qt::ControlModifier, false},
        Case{Qt::MetaModifier | Qt::ControlModifier, false},
        Case{Qt::ShiftModifier | Qt::ControlModifier, false},
        Case{Qt::KeypadModifier | Qt::ControlModifier, true}, Case{Qt::ControlModifier, true}}) {
    QApplication::clipboard()->setText("before");
    const QKeyEvent key(QEvent::KeyPress, Qt::Key_C, c.modifiers, "c");
    EXPECT_EQ(view.performKeyEquivalent(key), c.copies) << c.modifiers.toInt();
    EXPECT_EQ(QApplication::clipboard()->text(), c.copies ? "hello" : "before")
        << c.modifiers.toInt();
  }
  const QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier, "c");
  EXPECT_FALSE(view.performKeyEquivalent(release));
}

TEST_F(BXKTextViewTest, UndoRedoCutAndSelectAllAreUserEdits) {
  QTest::keyClicks(&view, "abc");
  EXPECT_EQ(owner.textChanges, 3);
  QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(view.toPlainText(), "");
  QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(view.toPlainText(), "abc");
  QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(view.textCursor().selectedText(), "abc");
  QTest::keyClick(&view, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(view.toPlainText(), "");
  EXPECT_EQ(QApplication::clipboard()->text(), "abc");
  EXPECT_EQ(owner.textChanges, 6);

  const int before = owner.textChanges;
  view.setPlainText("set by code");
  view.clear();
  EXPECT_EQ(owner.textChanges, before) << "code-set text is no user edit";

  view.insertText("héllo");
  view.insertText("a", 1, 1);
  EXPECT_EQ(view.toPlainText(), "hallo");
  EXPECT_EQ(owner.textChanges, before + 2);
  EXPECT_GT(owner.selectionChanges, 0);

  // An emoji goes in front of a selected word and leaves it selected.
  view.setPlainText("a word");
  QTextCursor word = view.textCursor();
  word.setPosition(2);
  word.setPosition(6, QTextCursor::KeepAnchor);
  view.setTextCursor(word);
  view.insertTextBeforeSelection("😄");
  EXPECT_EQ(view.toPlainText(), "a 😄word");
  EXPECT_EQ(view.textCursor().selectedText(), "word");
  EXPECT_EQ(owner.textChanges, before + 3);
}

TEST_F(BXKTextViewTest, CommandKeysAskTheTextDelegateFirst) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString command;
  };
  const Case cases[] = {{Qt::Key_Return, Qt::NoModifier, "insertNewline:"},
                        {Qt::Key_Enter, Qt::KeypadModifier, "insertNewline:"},
                        {Qt::Key_Return, Qt::ShiftModifier, "insertNewline:"},
                        {Qt::Key_Up, Qt::NoModifier, "moveUp:"},
                        {Qt::Key_Down, Qt::NoModifier, "moveDown:"},
                        {Qt::Key_Escape, Qt::NoModifier, "cancelOperation:"}};
  owner.swallowCommands = true;
  for (const Case& c : cases) {
    owner.commands.clear();
    QTest::keyClick(&view, c.key, c.modifiers);
    EXPECT_EQ(owner.commands, std::vector<QString>{c.command}) << c.command.toStdString();
  }
  EXPECT_TRUE(view.toPlainText().isEmpty()) << "a swallowed Return inserts nothing";
  EXPECT_EQ(owner.textChanges, 0);

  owner.swallowCommands = false;
  QTest::keyClick(&view, Qt::Key_Return);
  EXPECT_EQ(view.toPlainText(), "\n") << "unanswered, the view inserts the line break";
  owner.commands.clear();
  QTest::keyClick(&view, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(owner.commands.empty());
}

TEST_F(BXKTextViewTest, DropsReachTheDelegateOnlyWhileDraggingInIsOn) {
  const QUrl folder = QUrl::fromLocalFile(QDir::tempPath());
  QMimeData withUrl;
  withUrl.setUrls({folder});
  EXPECT_FALSE(drop(view, withUrl)) << "refused while canDragIn is off";
  EXPECT_TRUE(owner.dragged.empty());

  view.setCanDragIn(true);
  EXPECT_TRUE(drop(view, withUrl));
  EXPECT_EQ(owner.dragged, std::vector<QUrl>{folder});

  QMimeData textOnly;
  textOnly.setText("dragged text");
  EXPECT_FALSE(drop(view, textOnly)) << "a drop with no address is refused";
  EXPECT_EQ(owner.dragged.size(), 1u);
  EXPECT_TRUE(view.toPlainText().isEmpty()) << "nothing dragged is inserted";

  BXKTextView orphan;
  orphan.setCanDragIn(true);
  EXPECT_TRUE(drop(orphan, withUrl)) << "taken even without a delegate";
}

}  // namespace
