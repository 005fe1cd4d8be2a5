/*
 * Shows the name and description of a newer client, with one button to download it and one to put
 * it off. Whoever opens the prompt fills the public strings: the name and description are read in
 * viewWillAppear, so they must be set before that, while the download address is read only at the
 * click.
 */
#include "app/shell/CheckVersionViewController.h"

#include <QPushButton>
#include <QUrl>

#include "app/kit/Additions/StringAddition.h"
#include "app/kit/DialogKeys.h"
#include "app/kit/ExternalUrl.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/shell/MainWindowController.h"
#include "ui_CheckVersionViewController.h"

CheckVersionViewController::CheckVersionViewController()
    : ui_(std::make_unique<Ui::CheckVersionViewController>()) {}

CheckVersionViewController::~CheckVersionViewController() = default;

void CheckVersionViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  connect(ui_->_downloadButton, &QPushButton::clicked, this,
          &CheckVersionViewController::_downloadButtonClick);
  connect(ui_->_cancelButton, &QPushButton::clicked, this,
          &CheckVersionViewController::_cancelButtonClick);
  bxk::bindDialogKeys(*root, ui_->_downloadButton, ui_->_cancelButton);
}

void CheckVersionViewController::viewWillAppear() {
  ViewController::viewWillAppear();
  // The window is styled here rather than in setupUi, and skipped when the view has no window
  // controller.
  if (const auto window = windowController()) styleMainWindow(window->window());
  ui_->_versionNameLabel->setText(qtTrId("S_NEW_VERSION_WORD") + versionName);
  // Set as plain text, so any markup in the description is shown as typed and not rendered.
  ui_->_versionDescTextView->setPlainText(qtTrId("S_NEW_VERSION_DESC_WORD") + versionDesc);
  ui_->_cancelButton->setText(bxk::literalTitle(qtTrId("S_BUTTON_TITLE_NEXT_TIME")));
  ui_->_downloadButton->setText(bxk::literalTitle(qtTrId("S_BUTTON_TITLE_DOWNLOAD")));
}

// Only web addresses leave the app: the address comes from the network.
void CheckVersionViewController::_downloadButtonClick() {
  const QUrl url(newVersionPath, QUrl::StrictMode);
  if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
    qWarning("download address is not a web address: %s", qPrintable(newVersionPath));
    return;
  }
  openExternalUrl(url);
}

void CheckVersionViewController::_cancelButtonClick() {
  if (const auto window = windowController()) window->close();
}
