#ifndef BRIXO_APP_CHANNELS_JOIN_GROUP_VIEW_CONTROLLER_H_
#define BRIXO_APP_CHANNELS_JOIN_GROUP_VIEW_CONTROLLER_H_

#include "app/kit/ViewController/PlaceholderViewController.h"

// The list of closed private groups to open again; a placeholder for now.
class JoinGroupViewController : public PlaceholderViewController {
  Q_OBJECT

 public:
  JoinGroupViewController();
};

#endif  // BRIXO_APP_CHANNELS_JOIN_GROUP_VIEW_CONTROLLER_H_
