#ifndef BRIXO_APP_CHANNELS_CHANNEL_SETTING_VIEW_CONTROLLER_H_
#define BRIXO_APP_CHANNELS_CHANNEL_SETTING_VIEW_CONTROLLER_H_

#include <QString>
#include <memory>

#include "app/kit/ViewController/ViewController.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QWidget;

namespace Ui {
class ChannelSettingViewController;
}

// Names a channel and shows its notification options with one fixed
// choice; nothing is read or saved.
class ChannelSettingViewController : public ViewController {
  Q_OBJECT

 public:
  ChannelSettingViewController();
  ~ChannelSettingViewController() override;

  // Set by the presenting chat view before the view loads.
  const QString& channelID() const { return channelID_; }
  void setChannelID(const QString& channelID) { channelID_ = channelID; }

  void viewDidLoad() override;
  void cancelButtonDidClick();

  QLabel* notifPrefLabel() const;
  QWidget* settingMatrix() const;
  QButtonGroup* settingButtons() const;
  QPushButton* cancelButton() const;

 protected:
  void setupUi(QWidget* root) override;

 private:
  std::unique_ptr<Ui::ChannelSettingViewController> ui_;
  QString channelID_;
};

#endif  // BRIXO_APP_CHANNELS_CHANNEL_SETTING_VIEW_CONTROLLER_H_
