#ifndef BRIXO_APP_KIT_VIEWS_BXK_SEARCH_FIELD_DELEGATE_H_
#define BRIXO_APP_KIT_VIEWS_BXK_SEARCH_FIELD_DELEGATE_H_

class QLineEdit;

// What the owner of a search field hears from its text field.
class BXKSearchFieldDelegate {
 public:
  virtual ~BXKSearchFieldDelegate() = default;

  // After each edit by the user; `field` holds the new text.
  virtual void controlTextDidChange(QLineEdit& /*field*/) {}
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_SEARCH_FIELD_DELEGATE_H_
