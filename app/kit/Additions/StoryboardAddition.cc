/*
 * Passes on the very object Storyboard::main() returns, never a copy.
 */
#include "app/kit/Additions/StoryboardAddition.h"

#include "app/kit/ViewController/Storyboard.h"

namespace bxk {

Storyboard& mainStoryboard() { return Storyboard::main(); }

}  // namespace bxk
