#ifndef BRIXO_APP_KIT_VIEW_CONTROLLER_STORYBOARD_SEGUE_H_
#define BRIXO_APP_KIT_VIEW_CONTROLLER_STORYBOARD_SEGUE_H_

#include <QString>

class ViewController;

// One transition between scenes, as prepareForSegue sees it. The destination
// is made but its view is not loaded yet.
struct StoryboardSegue {
  QString identifier;
  ViewController* source = nullptr;
  ViewController* destination = nullptr;
};

#endif  // BRIXO_APP_KIT_VIEW_CONTROLLER_STORYBOARD_SEGUE_H_
