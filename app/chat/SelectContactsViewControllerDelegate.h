#ifndef BRIXO_APP_CHAT_SELECT_CONTACTS_VIEW_CONTROLLER_DELEGATE_H_
#define BRIXO_APP_CHAT_SELECT_CONTACTS_VIEW_CONTROLLER_DELEGATE_H_

#include <memory>

class BXCUser;
class SelectContactsViewController;

// Hears the member picked in the mention picker.
class SelectContactsViewControllerDelegate {
 public:
  virtual ~SelectContactsViewControllerDelegate() = default;

  virtual void didSelecteContacts(SelectContactsViewController& /*picker*/,
                                  const std::shared_ptr<BXCUser>& /*user*/) {}
};

#endif  // BRIXO_APP_CHAT_SELECT_CONTACTS_VIEW_CONTROLLER_DELEGATE_H_
