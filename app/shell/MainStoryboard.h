#ifndef BRIXO_APP_SHELL_MAIN_STORYBOARD_H_
#define BRIXO_APP_SHELL_MAIN_STORYBOARD_H_

class Storyboard;

// The scenes and segues of the app's storyboard "Main".
class MainStoryboard {
 public:
  static void addScenes(Storyboard& storyboard);
};

#endif  // BRIXO_APP_SHELL_MAIN_STORYBOARD_H_
