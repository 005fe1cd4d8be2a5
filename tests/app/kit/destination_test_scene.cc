/*
 * Logs a scene's life-cycle calls in the order they arrive and copies greeting into the label on
 * load, so greeting has to be set before then. The label can be used only once setupUi has run.
 */
#include "destination_test_scene.h"

#include <QLabel>

#include "ui_DestinationTestScene.h"

DestinationTestScene::DestinationTestScene() : ui_(std::make_unique<Ui::DestinationTestScene>()) {}

DestinationTestScene::~DestinationTestScene() = default;

QLabel* DestinationTestScene::greetingLabel() const { return ui_->greetingLabel; }

void DestinationTestScene::setupUi(QWidget* root) { ui_->setupUi(root); }

void DestinationTestScene::viewDidLoad() {
  events.append(QStringLiteral("load"));
  ui_->greetingLabel->setText(greeting);
}

void DestinationTestScene::viewWillAppear() { events.append(QStringLiteral("willAppear")); }

void DestinationTestScene::viewDidAppear() { events.append(QStringLiteral("didAppear")); }
