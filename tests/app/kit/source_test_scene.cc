/*
 * Plays the source side in the storyboard tests. A click on the button runs performSegue, and
 * prepareForSegue then records the sender, closes the own window if asked, and notes on the
 * destination whether its view was already loaded.
 */
#include "source_test_scene.h"

#include <QPushButton>

#include "app/kit/ViewController/StoryboardSegue.h"
#include "app/kit/ViewController/WindowController.h"
#include "destination_test_scene.h"
#include "ui_SourceTestScene.h"

SourceTestScene::SourceTestScene() : ui_(std::make_unique<Ui::SourceTestScene>()) {}

// Defined here because unique_ptr needs the complete Ui type to delete it, and the header only
// declares that type.
SourceTestScene::~SourceTestScene() = default;

QPushButton* SourceTestScene::nextButton() const { return ui_->nextButton; }

void SourceTestScene::setupUi(QWidget* root) { ui_->setupUi(root); }

void SourceTestScene::viewDidLoad() {
  connect(ui_->nextButton, &QPushButton::clicked, this,
          [this] { performSegue(segueIdentifier, ui_->nextButton); });
}

void SourceTestScene::viewDidAppear() { ++appeared; }

void SourceTestScene::prepareForSegue(const StoryboardSegue& segue, QObject* sender) {
  lastSender = sender;
  if (closeOwnWindowWhenPreparing) windowController()->close();
  // The cast gives null for a destination of another class, which then gets no greeting.
  if (auto* const destination = qobject_cast<DestinationTestScene*>(segue.destination)) {
    destination->greeting = QStringLiteral("hello from ") + segue.identifier;
    destination->loadedWhenPrepared = destination->isViewLoaded();
  }
}
