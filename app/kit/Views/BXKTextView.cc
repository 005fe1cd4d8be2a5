#include "app/kit/Views/BXKTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QTextCursor>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "app/kit/AlertPresenter.h"
#include "app/kit/ClipboardOwner.h"
#include "app/kit/InWindowMenu.h"
#include "app/kit/Views/ClipboardOffer.h"

namespace {

Qt::KeyboardModifiers shortcutModifiers(const QKeyEvent& event) {
  return event.modifiers() & ~Qt::KeypadModifier;
}

// Names the command a key stands for when it is pressed alone (Shift too
// for Return), or an empty text.
QString commandOfKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = shortcutModifiers(event);
  const bool plain = modifiers == Qt::NoModifier;
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return plain || modifiers == Qt::ShiftModifier ? QStringLiteral("insertNewline:") : QString();
    case Qt::Key_Up:
      return plain ? QStringLiteral("moveUp:") : QString();
    case Qt::Key_Down:
      return plain ? QStringLiteral("moveDown:") : QString();
    case Qt::Key_Escape:
      return plain ? QStringLiteral("cancelOperation:") : QString();
    default:
      return {};
  }
}

bool allLocalFiles(const QList<QUrl>& urls) {
  return !urls.isEmpty() &&
         std::all_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return url.isLocalFile(); });
}

// Which selection Qt's own paste reads `source` from: the primary one for
// a middle click, else the clipboard.
QClipboard::Mode modeOf(const QMimeData* source) {
  const QClipboard* const clipboard = QApplication::clipboard();
  return clipboard->supportsSelection() && source == clipboard->mimeData(QClipboard::Selection)
             ? QClipboard::Selection
             : QClipboard::Clipboard;
}

}  // namespace

BXKTextView::BXKTextView(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(false);
  // Tab and Shift+Tab leave the text; it never holds a typed tab.
  setTabChangesFocus(true);
  connect(this, &QTextEdit::textChanged, this, &BXKTextView::notifyTextChange);
  connect(this, &QTextEdit::cursorPositionChanged, this, &BXKTextView::notifySelectionChange);
  connect(this, &QTextEdit::selectionChanged, this, &BXKTextView::notifySelectionChange);
}

BXKTextViewDelegate* BXKTextView::inputDelegate() const {
  return inputDelegateLifetime_ ? inputDelegate_ : nullptr;
}

BXKTextDelegate* BXKTextView::textDelegate() const {
  return textDelegateLifetime_ ? textDelegate_ : nullptr;
}

void BXKTextView::insertText(const QString& text) {
  runAsUserEdit([&] { textCursor().insertText(text); });
}

void BXKTextView::insertText(const QString& text, int location, int length) {
  runAsUserEdit([&] {
    QTextCursor cursor = textCursor();
    const int end = document()->characterCount() - 1;
    cursor.setPosition(std::clamp(location, 0, end));
    cursor.setPosition(std::clamp(location + length, 0, end), QTextCursor::KeepAnchor);
    cursor.insertText(text);
    setTextCursor(cursor);
  });
}

// A cursor of its own, so the view's selection moves along with its text.
void BXKTextView::insertTextBeforeSelection(const QString& text) {
  runAsUserEdit([&] {
    QTextCursor cursor(document());
    cursor.setPosition(textCursor().selectionStart());
    cursor.insertText(text);
  });
}

bool BXKTextView::performKeyEquivalent(const QKeyEvent& event) {
  if (event.type() != QEvent::KeyPress) return false;
  const Qt::KeyboardModifiers modifiers = shortcutModifiers(event);
  if (modifiers == commandKey) return takeCommandShortcut(event.key());
  if (modifiers == commandShiftKey && event.key() == Qt::Key_Z) {
    runAsUserEdit([this] { redo(); });
    return true;
  }
  return false;
}

bool BXKTextView::takeCommandShortcut(int key) {
  switch (key) {
    case Qt::Key_X:
      runAsUserEdit([this] { cut(); });
      return true;
    case Qt::Key_C:
      copy();
      return true;
    case Qt::Key_V:
      pasteByRules();
      return true;
    case Qt::Key_Z:
      runAsUserEdit([this] { undo(); });
      return true;
    case Qt::Key_A:
      selectAll();
      return true;
    default:
      return false;
  }
}

// A file or image goes to the input delegate and is never inserted; only
// text is pasted, as plain text. An empty offer does nothing.
void BXKTextView::pasteByRules() {
  if (!ClipboardOwner::answers(QClipboard::Clipboard)) return;
  const std::unique_ptr<QMimeData> offer =
      ClipboardOffer::copyOf(QApplication::clipboard()->mimeData(), /*withImage=*/true);
  const QList<QUrl> urls = offer->urls();
  if (allLocalFiles(urls)) {
    if (BXKTextViewDelegate* const delegate = inputDelegate())
      delegate->didPasteFile(*this, urls.constFirst());
    return;
  }
  if (offer->hasImage()) {
    const QImage image = qvariant_cast<QImage>(offer->imageData());
    BXKTextViewDelegate* const delegate = inputDelegate();
    if (!image.isNull() && delegate) delegate->didPasteImage(*this, image);
    return;
  }
  insertOwnCopy(*offer);
}

// Text the input cannot hold is refused whole, and said so: nothing typed
// is lost, and no part of it is sent unseen.
void BXKTextView::insertOwnCopy(const QMimeData& copy) {
  if (!copy.hasText()) return;
  const QTextCursor cursor = textCursor();
  const qsizetype kept =
      document()->characterCount() - 1 - (cursor.selectionEnd() - cursor.selectionStart());
  const qsizetype pasted = copy.text().size();
  if (kept + pasted > kLongestText) {
    const QLocale locale;
    AlertPresenter::present(qtTrId("S_PASTE_TOO_LONG")
                                .arg(locale.toString(static_cast<qlonglong>(pasted)),
                                     locale.toString(static_cast<qlonglong>(kLongestText))));
    return;
  }
  runAsUserEdit([&] { QTextEdit::insertFromMimeData(&copy); });
}

bool BXKTextView::askDelegateToPerform(const QKeyEvent& event) {
  const QString command = commandOfKey(event);
  BXKTextDelegate* const delegate = textDelegate();
  return !command.isEmpty() && delegate && delegate->doCommandBySelector(*this, command);
}

bool BXKTextView::event(QEvent* event) {
  // The shortcuts are the view's, not the menus'.
  if (event->type() == QEvent::ShortcutOverride) {
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const Qt::KeyboardModifiers modifiers = shortcutModifiers(key);
    if (modifiers == commandKey || modifiers == commandShiftKey) {
      const bool ours =
          modifiers == commandKey
              ? QList<int>{Qt::Key_X, Qt::Key_C, Qt::Key_V, Qt::Key_Z, Qt::Key_A}.contains(
                    key.key())
              : key.key() == Qt::Key_Z;
      if (ours) {
        event->accept();
        return true;
      }
    }
  }
  return QTextEdit::event(event);
}

void BXKTextView::keyPressEvent(QKeyEvent* event) {
  if (performKeyEquivalent(*event) || askDelegateToPerform(*event)) {
    event->accept();
    return;
  }
  runAsUserEdit([&] { QTextEdit::keyPressEvent(event); });
}

void BXKTextView::inputMethodEvent(QInputMethodEvent* event) {
  runAsUserEdit([&] { QTextEdit::inputMethodEvent(event); });
}

// The standard menu, drawn inside the window; what its entries do is the
// user's edit.
void BXKTextView::contextMenuEvent(QContextMenuEvent* event) {
  const QPointer<BXKTextView> view(this);
  InWindowMenu::openForContext(std::unique_ptr<QMenu>(createStandardContextMenu()), *this, *event,
                               [view](QAction& entry) {
                                 if (view) view->runAsUserEdit([&entry] { entry.trigger(); });
                               });
  event->accept();
}

// Qt asks before a middle click pastes: text of any charset is text.
bool BXKTextView::canInsertFromMimeData(const QMimeData* source) const {
  return source && ClipboardOwner::answers(modeOf(source)) &&
         (ClipboardOffer::offersPlainText(source->formats()) ||
          QTextEdit::canInsertFromMimeData(source));
}

// Qt's own pastes (Shift+Insert, the context menu, a middle click) come here.
void BXKTextView::insertFromMimeData(const QMimeData* source) {
  if (!source || !ClipboardOwner::answers(modeOf(source))) return;
  insertOwnCopy(*ClipboardOffer::copyOf(source, /*withImage=*/false));
}

// Entering shows no operation but is accepted, so the moves arrive.
void BXKTextView::dragEnterEvent(QDragEnterEvent* event) {
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
}

void BXKTextView::dragMoveEvent(QDragMoveEvent* event) {
  if (!canDragIn_) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

// Nothing dragged is ever inserted as text.
void BXKTextView::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls =
      canDragIn_ ? ClipboardOffer::copyOf(event->mimeData(), /*withImage=*/false)->urls()
                 : QList<QUrl>();
  if (urls.isEmpty()) {
    event->ignore();
    return;
  }
  if (BXKTextViewDelegate* const delegate = inputDelegate())
    delegate->didDragInFile(*this, urls.constFirst());
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void BXKTextView::runAsUserEdit(const std::function<void()>& edit) {
  ++userEditDepth_;
  edit();
  --userEditDepth_;
}

void BXKTextView::notifyTextChange() {
  if (userEditDepth_ == 0) return;
  if (BXKTextDelegate* const delegate = textDelegate()) delegate->textDidChange(*this);
}

void BXKTextView::notifySelectionChange() {
  const QTextCursor cursor = textCursor();
  if (cursor.anchor() == lastAnchor_ && cursor.position() == lastPosition_) return;
  lastAnchor_ = cursor.anchor();
  lastPosition_ = cursor.position();
  if (BXKTextDelegate* const delegate = textDelegate()) delegate->textViewDidChangeSelection(*this);
}
