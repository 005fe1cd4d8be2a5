#include "app/shell/SubdomainViewController.h"

#include "ui_SubdomainViewController.h"

SubdomainViewController::SubdomainViewController()
    : ui_(std::make_unique<Ui::SubdomainViewController>()) {}

SubdomainViewController::~SubdomainViewController() = default;

void SubdomainViewController::setupUi(QWidget* root) { ui_->setupUi(root); }
