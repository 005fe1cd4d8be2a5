#ifndef BRIXO_APP_CHANNELS_JOIN_CHANNEL_VIEW_CONTROLLER_H_
#define BRIXO_APP_CHANNELS_JOIN_CHANNEL_VIEW_CONTROLLER_H_

#include "app/channels/JoinListViewController.h"

// The public channels the user has not joined; joins one or creates one.
class JoinChannelViewController : public JoinListViewController {
  Q_OBJECT

 public:
  JoinChannelViewController();
};

#endif  // BRIXO_APP_CHANNELS_JOIN_CHANNEL_VIEW_CONTROLLER_H_
