#include "app/channels/ConversationFormViewController.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <string>
#include <vector>

#include "app/kit/NotificationCenter.h"
#include "app/kit/ViewController/WindowController.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"
#include "ui_ConversationFormViewController.h"

ConversationFormViewController::ConversationFormViewController(const Kind& kind)
    : kind_(kind), ui_(std::make_unique<Ui::ConversationFormViewController>()) {}

ConversationFormViewController::~ConversationFormViewController() = default;

void ConversationFormViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  connect(ui_->_createButton, &QPushButton::clicked, this,
          &ConversationFormViewController::createButtonDidClick);
  connect(ui_->_cancelButton, &QPushButton::clicked, this,
          &ConversationFormViewController::cancelButtonDidClick);
}

void ConversationFormViewController::viewWillAppear() {
  ViewController::viewWillAppear();
  ui_->_descLabel->setText(qtTrId(kind_.descriptionKey));
  ui_->_nameLabel->setText(qtTrId("S_SESSION_CREATE_NAME_LABEL"));
  ui_->_purposeLabel->setText(qtTrId("S_SESSION_CREATE_PURPOSE_LABEL"));
  ui_->_optionalLabel->setText(qtTrId("S_SESSION_CREATE_OPTIONAL_LABEL"));
  ui_->_cancelButton->setText(qtTrId("S_BUTTON_TITLE_CANCEL"));
  ui_->_createButton->setText(qtTrId("S_BUTTON_TITLE_CREATE"));
}

void ConversationFormViewController::createButtonDidClick() {
  const QString name = ui_->_nameTextField->text();
  if (name.isEmpty()) return;
  const auto manager = BXCChannelManager::defaultManager();
  if (!manager) {
    qWarning("no session to create %s in", qPrintable(name));
    return;
  }
  // The answer may come after Cancel closed the form: it still announces the
  // new conversation, but touches the form only while it lives.
  const QPointer<ConversationFormViewController> form(this);
  const QString& notification = kind_.createNotification();
  const QString failureLog = QString::fromUtf8(kind_.failureLog);
  manager->createChannelWithName(
      name.toStdString(), ui_->_purposeTextField->text().toStdString(), kind_.isPublic, {},
      [form, notification](std::shared_ptr<BXCChannel> channel) {
        if (form) form->closeWindow();
        const std::string channelID = channel ? channel->channelID() : std::string();
        NotificationCenter::defaultCenter().post(notification, QString::fromStdString(channelID));
      },
      [failureLog](const BXCError& error) {
        qWarning().noquote() << failureLog + QString::fromStdString(error.localizedDescription);
      });
}

void ConversationFormViewController::cancelButtonDidClick() { closeWindow(); }

void ConversationFormViewController::closeWindow() {
  if (const auto window = windowController()) window->close();
}

QLineEdit* ConversationFormViewController::nameTextField() const { return ui_->_nameTextField; }

QLineEdit* ConversationFormViewController::purposeTextField() const {
  return ui_->_purposeTextField;
}

QLabel* ConversationFormViewController::descLabel() const { return ui_->_descLabel; }

QPushButton* ConversationFormViewController::cancelButton() const { return ui_->_cancelButton; }

QPushButton* ConversationFormViewController::createButton() const { return ui_->_createButton; }
