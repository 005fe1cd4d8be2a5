/*
 * Puts up a sheet that names one channel and displays a fixed, disabled choice, with Cancel as the
 * way out. setChannelID has to come before the view loads, since viewDidLoad looks the id up in
 * the cache and does so once. Whatever the label says after that also becomes the window title,
 * and Cancel closes the window that shows the view.
 */
#include "app/channels/ChannelSettingViewController.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>

#include "app/kit/Additions/ButtonAddition.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/DialogKeys.h"
#include "app/kit/ViewController/WindowController.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"
#include "ui_ChannelSettingViewController.h"

namespace {

// The option always shown as chosen.
constexpr int kShownOption = 1;

}  // namespace

ChannelSettingViewController::ChannelSettingViewController()
    : ui_(std::make_unique<Ui::ChannelSettingViewController>()) {}

ChannelSettingViewController::~ChannelSettingViewController() = default;

void ChannelSettingViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  bxk::showTitlesLiterally(*root);
  connect(ui_->_cancelButton, &QPushButton::clicked, this,
          &ChannelSettingViewController::cancelButtonDidClick);
  // The null stands where the conversation form passes its create button; this sheet has nothing
  // to confirm.
  bxk::bindDialogKeys(*root, nullptr, ui_->_cancelButton);
}

void ChannelSettingViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  const auto manager = BXCChannelManager::defaultManager();
  const auto channel =
      manager ? manager->fetchChannelFromCacheByID(channelID_.toStdString()) : nullptr;
  // With no manager or no cached channel the label keeps the text it got in setupUi, and the
  // window title below follows it.
  if (channel) {
    ui_->_notifPrefLabel->setText(qtTrId("S_CHAT_NOTIF_PREF") + QLatin1Char('#') +
                                  bxk::shownName(channel->name()));
  }
  // Index 1 is the second button, so the group must hold at least two.
  ui_->settingButtons->buttons().at(kShownOption)->setChecked(true);
  ui_->_settingMatrix->setEnabled(false);
  ui_->_cancelButton->setText(bxk::literalTitle(qtTrId("S_BUTTON_TITLE_CANCEL")));
  // The sheet's window takes it: a screen reader names the sheet so.
  view()->setWindowTitle(ui_->_notifPrefLabel->text());
}

void ChannelSettingViewController::cancelButtonDidClick() {
  if (const auto window = windowController()) window->close();
}

QLabel* ChannelSettingViewController::notifPrefLabel() const { return ui_->_notifPrefLabel; }

QWidget* ChannelSettingViewController::settingMatrix() const { return ui_->_settingMatrix; }

QButtonGroup* ChannelSettingViewController::settingButtons() const { return ui_->settingButtons; }

QPushButton* ChannelSettingViewController::cancelButton() const { return ui_->_cancelButton; }
