#ifndef BRIXO_APP_KIT_VIEWS_BXK_TEXT_DELEGATE_H_
#define BRIXO_APP_KIT_VIEWS_BXK_TEXT_DELEGATE_H_

#include <QString>

class BXKTextView;

// What the owner of a chat input hears of its editing: the named commands
// ("insertNewline:", "moveUp:", "moveDown:", "cancelOperation:") before
// the text view acts on them, the user's edits and selection changes.
class BXKTextDelegate {
 public:
  virtual ~BXKTextDelegate() = default;

  // True when the owner performed the command, so the key is swallowed.
  virtual bool doCommandBySelector(BXKTextView& /*textView*/, const QString& /*selector*/) {
    return false;
  }
  // After an edit by the user; text set by code is no such edit.
  virtual void textDidChange(BXKTextView& /*textView*/) {}
  virtual void textViewDidChangeSelection(BXKTextView& /*textView*/) {}
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_TEXT_DELEGATE_H_
