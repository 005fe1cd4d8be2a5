#ifndef BRIXO_APP_KIT_VIEWS_BXK_TEXT_VIEW_H_
#define BRIXO_APP_KIT_VIEWS_BXK_TEXT_VIEW_H_

#include <QObject>
#include <QPointer>
#include <QTextEdit>
#include <functional>
#include <type_traits>

#include "app/kit/Views/BXKTextDelegate.h"
#include "app/kit/Views/BXKTextViewDelegate.h"

// The message input: a plain-text editor that performs the editing
// shortcuts itself and hands pasted or dropped files and pasted images to
// its input delegate instead of inserting them.
class BXKTextView : public QTextEdit {
  Q_OBJECT

 public:
  static constexpr Qt::KeyboardModifiers commandKey{Qt::ControlModifier};
  static constexpr Qt::KeyboardModifiers commandShiftKey{Qt::ControlModifier | Qt::ShiftModifier};

  // The most text it holds, in UTF-16 units: any message of it, escaped as
  // the service sends it back (at most 6 bytes a unit), fits the largest
  // stanza the client reads (1 MiB), and a paste of it lays out within a
  // frame or two (100,000 units stalled the window a tenth of a second and
  // more). A paste that would pass it is refused with an alert that says so.
  static constexpr qsizetype kLongestText = 20000;

  explicit BXKTextView(QWidget* parent = nullptr);

  // Both delegates are heard only while `owner` lives.
  template <typename Owner>
  void setInputDelegate(Owner* owner) {
    static_assert(std::is_base_of_v<QObject, Owner> &&
                  std::is_base_of_v<BXKTextViewDelegate, Owner>);
    inputDelegateLifetime_ = owner;
    inputDelegate_ = owner;
  }
  BXKTextViewDelegate* inputDelegate() const;

  template <typename Owner>
  void setTextDelegate(Owner* owner) {
    static_assert(std::is_base_of_v<QObject, Owner> && std::is_base_of_v<BXKTextDelegate, Owner>);
    textDelegateLifetime_ = owner;
    textDelegate_ = owner;
  }

  bool canDragIn() const { return canDragIn_; }
  void setCanDragIn(bool canDragIn) { canDragIn_ = canDragIn; }

  // Typed-in text: replaces the selection, or `length` characters from
  // `location` when given, and counts as the user's edit.
  void insertText(const QString& text);
  void insertText(const QString& text, int location, int length);
  // Typed-in text put in front of the selection, which stays selected.
  void insertTextBeforeSelection(const QString& text);

  // Whether the shortcut rules took the key (cut, copy, paste, undo, redo,
  // select all).
  bool performKeyEquivalent(const QKeyEvent& event);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  BXKTextDelegate* textDelegate() const;
  bool askDelegateToPerform(const QKeyEvent& event);
  bool takeCommandShortcut(int key);
  void pasteByRules();
  // Inserts the text of an offer read into data of our own, if it has any.
  void insertOwnCopy(const QMimeData& copy);
  void notifySelectionChange();
  void notifyTextChange();
  // Runs `edit` so that the changes it makes reach textDidChange.
  void runAsUserEdit(const std::function<void()>& edit);

  QPointer<QObject> inputDelegateLifetime_;
  BXKTextViewDelegate* inputDelegate_ = nullptr;
  QPointer<QObject> textDelegateLifetime_;
  BXKTextDelegate* textDelegate_ = nullptr;
  bool canDragIn_ = false;
  int userEditDepth_ = 0;
  int lastAnchor_ = 0;
  int lastPosition_ = 0;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_TEXT_VIEW_H_
