#ifndef BRIXO_APP_CHANNELS_JOIN_GROUP_VIEW_CONTROLLER_H_
#define BRIXO_APP_CHANNELS_JOIN_GROUP_VIEW_CONTROLLER_H_

#include "app/channels/JoinListViewController.h"

// The closed private groups; re-opens one or creates a new group.
class JoinGroupViewController : public JoinListViewController {
  Q_OBJECT

 public:
  JoinGroupViewController();
};

#endif  // BRIXO_APP_CHANNELS_JOIN_GROUP_VIEW_CONTROLLER_H_
