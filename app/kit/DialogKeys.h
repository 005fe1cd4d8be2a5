#ifndef BRIXO_APP_KIT_DIALOG_KEYS_H_
#define BRIXO_APP_KIT_DIALOG_KEYS_H_

class QAbstractButton;
class QWidget;

namespace bxk {

// While the window of `view` is active, Return (or Enter) clicks
// `defaultButton` and Escape clicks `cancelButton`, each only when shown and
// enabled; either may be null.
void bindDialogKeys(QWidget& view, QAbstractButton* defaultButton, QAbstractButton* cancelButton);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_DIALOG_KEYS_H_
