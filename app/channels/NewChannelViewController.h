#ifndef BRIXO_APP_CHANNELS_NEW_CHANNEL_VIEW_CONTROLLER_H_
#define BRIXO_APP_CHANNELS_NEW_CHANNEL_VIEW_CONTROLLER_H_

#include "app/channels/ConversationFormViewController.h"

// Creates a public channel that anyone on the team can join.
class NewChannelViewController : public ConversationFormViewController {
  Q_OBJECT

 public:
  NewChannelViewController();
};

#endif  // BRIXO_APP_CHANNELS_NEW_CHANNEL_VIEW_CONTROLLER_H_
