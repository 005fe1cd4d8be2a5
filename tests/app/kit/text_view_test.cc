/*
 * Drives BXKTextView with synthetic key, drag and drop events and checks what it inserts, what it
 * hands to its delegates and what it refuses. One RecordingOwner serves as both input and text
 * delegate and logs the calls, so a test acts on the view and then compares the logs, the text and
 * the clipboard. A paste offers files or an image to the input delegate and inserts plain text
 * itself. The text change count rises for the user's edits and insertText calls, but not for
 * setPlainText or clear, and the tests rely on its running total.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QLocale>
#include <QMimeData>
#include <QObject>
#include <QTest>
#include <QTextCursor>
#include <QUrl>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/kit/Views/BXKTextView.h"
#include "tests/app/support/app_test.h"

namespace {

// Each callback only records its argument or counts. The answer of doCommandBySelector decides
// what the view does next: true means the command is dealt with and the view leaves the key alone,
// false lets the view act on it.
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
    // A fatal assertion inside AppTest::SetUp only returns from that function, so without this
    // check the view would be shown on a half-made fixture.
    if (HasFatalFailure()) return;
    view.setInputDelegate(&owner);
    view.setTextDelegate(&owner);
    view.show();
    view.setFocus();
  }

  void putOnClipboard(std::unique_ptr<QMimeData> data) {
    // The clipboard takes ownership of the data, hence release() and not get().
    QApplication::clipboard()->setMimeData(data.release());
  }

  // Drops `data` on `target` after one move; whether the drop was taken.
  static bool drop(BXKTextView& target, QMimeData& data) {
    const QPointF at(10, 10);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target.viewport(), &enter);
    // Qt sends moves only to a widget that accepted the enter event. The view therefore accepts
    // entering even while dragging in is off, and says with IgnoreAction that nothing would be
    // done yet.
    EXPECT_TRUE(enter.isAccepted()) << "entering is accepted so moves arrive";
    EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction) << "with no operation";
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target.viewport(), &move);
    EXPECT_EQ(move.isAccepted() && move.dropAction() == Qt::CopyAction, target.canDragIn());
    QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The drop is sent even when the move was refused, so the result shows the view's own answer
    // to the drop event.
    QApplication::sendEvent(target.viewport(), &dropped);
    return dropped.isAccepted();
  }

  // Members are destroyed in reverse order, so the view goes first and its delegate outlives it.
  RecordingOwner owner;
  BXKTextView view;
};

TEST_F(BXKTextViewTest, PasteHandsFilesAndImagesToTheDelegateAndInsertsText) {
  const QUrl file = QUrl::fromLocalFile(QDir::tempPath() + "/report.pdf");
  auto files = std::make_unique<QMimeData>();
  // The list holds a file and a folder, and only the file is expected at the delegate. The test
  // never creates report.pdf, so the path need not exist to be passed on. The text offered beside
  // the addresses must lose to them.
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
  // These bytes claim to be a PNG but can't be decoded. The delegate must not be given a null
  // image, and the bytes must not end up as text.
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
  // The owner was destroyed with the block above. The view must have dropped its pointer, or the
  // paste below would call into a dead object.
  EXPECT_EQ(orphan.inputDelegate(), nullptr);
  auto files = std::make_unique<QMimeData>();
  files->setUrls({QUrl::fromLocalFile(QDir::tempPath() + "/a.txt")});
  putOnClipboard(std::move(files));
  QTest::keyClick(&orphan, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(orphan.toPlainText().isEmpty());
}

// Text offered under any type of plain text is pasted, decoded by the
// charset its type names, by Ctrl+V and by Qt's own pastes alike; a charset
// no one knows pastes nothing.
TEST_F(BXKTextViewTest, TextOfAnyCharsetParameterIsPasted) {
  struct Case {
    const char* format;
    QByteArray bytes;
    QString pasted;
  };
  // An empty `pasted` means nothing is inserted. The same é is C3 A9 in UTF-8, E9 in ISO 8859-1
  // and E9 00 in UTF-16LE; with no charset named, the bytes are read as UTF-8. The UTF-16 bytes
  // need their length of 8 spelled out, because a plain C string would end at the first zero byte,
  // after "c".
  const std::vector<Case> cases = {
      {"text/plain;charset=utf-8", "caf\xc3\xa9", QStringLiteral("caf\u00e9")},
      {"text/plain; charset=UTF-8", "caf\xc3\xa9", QStringLiteral("caf\u00e9")},
      {"text/plain;charset=\"utf-8\"", "caf\xc3\xa9", QStringLiteral("caf\u00e9")},
      {"TEXT/PLAIN;format=flowed", "caf\xc3\xa9", QStringLiteral("caf\u00e9")},
      {"text/plain;charset=iso-8859-1", "caf\xe9", QStringLiteral("caf\u00e9")},
      {"text/plain;charset=utf-16le", QByteArray("c\0a\0f\0\xe9\0", 8),
       QStringLiteral("caf\u00e9")},
      {"text/plain;charset=no-such-charset", "cafe", QString()},
      {"text/html;charset=utf-8", "<b>cafe</b>", QString()},
  };
  // Ctrl+V is the view's own; Shift+Insert is Qt's (the middle click, too,
  // on a server with a primary selection).
  const std::vector<std::pair<Qt::Key, Qt::KeyboardModifier>> roads = {
      {Qt::Key_V, Qt::ControlModifier}, {Qt::Key_Insert, Qt::ShiftModifier}};
  for (const Case& c : cases) {
    for (const auto& [key, modifier] : roads) {
      SCOPED_TRACE(std::string(c.format) + (key == Qt::Key_V ? " by Ctrl+V" : " by Shift+Insert"));
      view.clear();
      auto offer = std::make_unique<QMimeData>();
      offer->setData(QString::fromLatin1(c.format), c.bytes);
      putOnClipboard(std::move(offer));
      QTest::keyClick(&view, key, modifier);
      EXPECT_EQ(view.toPlainText(), c.pasted);
    }
  }
  // Pasting nothing for an unknown charset or for HTML is silent; the alert belongs to text that
  // is too long.
  EXPECT_TRUE(app().alerts().isEmpty());
}

// Text the input cannot hold is refused whole with an alert that names the
// bound; what was typed stays, and text up to the bound is pasted.
TEST_F(BXKTextViewTest, APasteOverTheBoundIsRefusedWithAnAlertAndKeepsTheTypedText) {
  const QString typed = QStringLiteral("typed first");
  QTest::keyClicks(&view, typed);
  // This text is exactly as long as the bound, so it is the 11 characters already typed that push
  // the total over it.
  QApplication::clipboard()->setText(QString(BXKTextView::kLongestText, QLatin1Char('x')));
  QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(view.toPlainText(), typed);
  ASSERT_EQ(app().alerts().size(), 1);
  EXPECT_TRUE(app().alerts().front().contains(QLocale().toString(BXKTextView::kLongestText)));

  // What a selection gives back counts: the same text over all that was typed fits.
  QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
  QApplication::clipboard()->setText(QString(BXKTextView::kLongestText, QLatin1Char('y')));
  QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(view.toPlainText().size(), BXKTextView::kLongestText);
  EXPECT_EQ(app().alerts().size(), 1);
  // The last paste left the caret at the end with nothing selected, so this one would double the
  // text. It is refused, and the second alert shows that Qt's own shortcut passes the same check.
  QTest::keyClick(&view, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(view.toPlainText().size(), BXKTextView::kLongestText) << "Qt's own paste is bound too";
  EXPECT_EQ(app().alerts().size(), 2);
}

TEST_F(BXKTextViewTest, ShortcutsAreTakenOnlyWithExactlyCtrlOrCtrlShift) {
  view.setPlainText("hello");
  view.selectAll();
  struct Case {
    Qt::KeyboardModifiers modifiers;
    bool copies;
  };
  // Ctrl+Shift is a valid combination for other shortcuts, such as redo, but not for copy. The
  // keypad modifier only tells where the key sits, so it doesn't count against an exact match.
  for (const Case& c :
       {Case{Qt::AltModifier | Qt::ControlModifier, false},
        Case{Qt::MetaModifier | Qt::ControlModifier, false},
        Case{Qt::ShiftModifier | Qt::ControlModifier, false},
        Case{Qt::KeypadModifier | Qt::ControlModifier, true}, Case{Qt::ControlModifier, true}}) {
    // Resetting the clipboard each time keeps a copy made by one case from passing for the next.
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
  // Three typed letters, one undo that takes back all three, one redo and one cut make 3 + 1 + 1 +
  // 1 = 6. Select All changes no text and adds nothing.
  EXPECT_EQ(owner.textChanges, 6);

  const int before = owner.textChanges;
  view.setPlainText("set by code");
  view.clear();
  EXPECT_EQ(owner.textChanges, before) << "code-set text is no user edit";

  view.insertText("héllo");
  // This replaces the one character at position 1, so "héllo" becomes "hallo", and the replacement
  // counts as a single change.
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
  // The emoji takes two UTF-16 units, so the selection has to shift from 2–6 to 4–8 to keep
  // covering "word".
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
  // With each command swallowed, a key must produce exactly one command and leave the text as it
  // was.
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
  // Ctrl+Return is not offered to the delegate as a command at all.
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

  // Dragging in is still on, so drop() expects the move to be accepted even for plain text; the
  // refusal comes only at the drop, once no address is found.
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
