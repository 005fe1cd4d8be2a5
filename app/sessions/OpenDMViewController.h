#ifndef BRIXO_APP_SESSIONS_OPEN_DM_VIEW_CONTROLLER_H_
#define BRIXO_APP_SESSIONS_OPEN_DM_VIEW_CONTROLLER_H_

#include "app/kit/ViewController/PlaceholderViewController.h"

// The picker that starts a direct message; a placeholder for now.
class OpenDMViewController : public PlaceholderViewController {
  Q_OBJECT

 public:
  OpenDMViewController();
};

#endif  // BRIXO_APP_SESSIONS_OPEN_DM_VIEW_CONTROLLER_H_
