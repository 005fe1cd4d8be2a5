/*
 * Closes the scene's window if it has one; the shared pointer keeps it alive meanwhile.
 */
#include "tests/app/shell/sign_in_test_scene.h"

#include <memory>

#include "app/kit/ViewController/WindowController.h"

void SignInTestScene::prepareForSegue(const StoryboardSegue&, QObject*) {
  if (const std::shared_ptr<WindowController> window = windowController()) window->close();
}
