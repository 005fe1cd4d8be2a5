#ifndef BRIXO_APP_KIT_FOCUS_SPOKEN_FIRST_H_
#define BRIXO_APP_KIT_FOCUS_SPOKEN_FIRST_H_

#include <QObject>

// A line field that Tab brings the keyboard to tells the screen reader of
// its focus before its selection. Qt selects the field's text while it hands
// over the focus, so the news of the selection and the caret went out first,
// and orca then moved to the field without a word: Tab into the password
// field was heard as "tab" alone. While a screen reader listens, the field
// takes the focus plainly and selects its text a moment later, unless the
// user has typed in between.
class FocusSpokenFirst : public QObject {
  Q_OBJECT

 public:
  FocusSpokenFirst();
  ~FocusSpokenFirst() override;
  FocusSpokenFirst(const FocusSpokenFirst&) = delete;
  FocusSpokenFirst& operator=(const FocusSpokenFirst&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

#endif  // BRIXO_APP_KIT_FOCUS_SPOKEN_FIRST_H_
