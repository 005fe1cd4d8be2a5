#ifndef BRIXO_APP_CHANNELS_JOIN_CHANNEL_VIEW_CONTROLLER_H_
#define BRIXO_APP_CHANNELS_JOIN_CHANNEL_VIEW_CONTROLLER_H_

#include "app/kit/ViewController/PlaceholderViewController.h"

// The list of public channels to join; a placeholder for now.
class JoinChannelViewController : public PlaceholderViewController {
  Q_OBJECT

 public:
  JoinChannelViewController();
};

#endif  // BRIXO_APP_CHANNELS_JOIN_CHANNEL_VIEW_CONTROLLER_H_
