#include "app/shell/MainViewController.h"

MainViewController::MainViewController() = default;

MainViewController::~MainViewController() = default;

void MainViewController::restoreUserActivityState(const UserActivity&) {}
