#ifndef BRIXO_APP_KIT_ADDITIONS_STORYBOARD_ADDITION_H_
#define BRIXO_APP_KIT_ADDITIONS_STORYBOARD_ADDITION_H_

class Storyboard;

namespace bxk {

// The app's storyboard "Main".
Storyboard& mainStoryboard();

}  // namespace bxk

#endif  // BRIXO_APP_KIT_ADDITIONS_STORYBOARD_ADDITION_H_
