#ifndef BRIXO_APP_CHANNELS_NEW_GROUP_VIEW_CONTROLLER_H_
#define BRIXO_APP_CHANNELS_NEW_GROUP_VIEW_CONTROLLER_H_

#include "app/channels/ConversationFormViewController.h"

// Creates a private group that only its members see.
class NewGroupViewController : public ConversationFormViewController {
  Q_OBJECT

 public:
  NewGroupViewController();
};

#endif  // BRIXO_APP_CHANNELS_NEW_GROUP_VIEW_CONTROLLER_H_
