/*
 * Runs one form for both public and private conversations: the Kind given at construction supplies
 * the texts, the visibility, the notification to post and the log prefix. Create hands the typed
 * name and purpose to the channel manager, and the answer comes back through one of two callbacks.
 * Success closes the window and announces the new id, while failure is only logged and leaves the
 * form open with its fields as typed.
 */
#include "app/channels/ConversationFormViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <string>
#include <vector>

#include "app/channels/ConversationOutcome.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/DialogKeys.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"
#include "ui_ConversationFormViewController.h"

// The Kind is copied, but its texts are plain pointers, so those strings must live at least as
// long as the form.
ConversationFormViewController::ConversationFormViewController(const Kind& kind)
    : kind_(kind), ui_(std::make_unique<Ui::ConversationFormViewController>()) {}

ConversationFormViewController::~ConversationFormViewController() = default;

void ConversationFormViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  connect(ui_->_createButton, &QPushButton::clicked, this,
          &ConversationFormViewController::createButtonDidClick);
  connect(ui_->_cancelButton, &QPushButton::clicked, this,
          &ConversationFormViewController::cancelButtonDidClick);
  bxk::bindDialogKeys(*root, ui_->_createButton, ui_->_cancelButton);
  root->setWindowTitle(qtTrId(kind_.titleKey));
}

void ConversationFormViewController::viewWillAppear() {
  ViewController::viewWillAppear();
  ui_->_descLabel->setText(qtTrId(kind_.descriptionKey));
  ui_->_nameLabel->setText(qtTrId("S_SESSION_CREATE_NAME_LABEL"));
  ui_->_purposeLabel->setText(qtTrId("S_SESSION_CREATE_PURPOSE_LABEL"));
  ui_->_optionalLabel->setText(qtTrId("S_SESSION_CREATE_OPTIONAL_LABEL"));
  ui_->_cancelButton->setText(bxk::literalTitle(qtTrId("S_BUTTON_TITLE_CANCEL")));
  ui_->_createButton->setText(bxk::literalTitle(qtTrId("S_BUTTON_TITLE_CREATE")));
}

void ConversationFormViewController::createButtonDidClick() {
  const QString name = ui_->_nameTextField->text();
  // Nothing is trimmed, so only a zero-length name stops here.
  if (name.isEmpty()) return;
  const auto manager = BXCChannelManager::defaultManager();
  if (!manager) {
    qWarning("no session to create %s in", qPrintable(name));
    return;
  }
  const QPointer<ViewController> form(this);
  // The callback below captures this string by copy, so it needs nothing from kind_ when the
  // answer comes after the form is gone.
  const QString& notification = kind_.createNotification();
  manager->createChannelWithName(
      name.toStdString(), ui_->_purposeTextField->text().toStdString(), kind_.isPublic, {},
      [form, notification](std::shared_ptr<BXCChannel> channel) {
        // A reply without a channel still closes the form and posts, with an empty id.
        const std::string channelID = channel ? channel->channelID() : std::string();
        conversation_outcome::closeThenAnnounce(form, notification,
                                                QString::fromStdString(channelID));
      },
      conversation_outcome::logFailure(kind_.failureLog));
}

void ConversationFormViewController::cancelButtonDidClick() {
  conversation_outcome::closeWindowOf(*this);
}

QLineEdit* ConversationFormViewController::nameTextField() const { return ui_->_nameTextField; }

QLineEdit* ConversationFormViewController::purposeTextField() const {
  return ui_->_purposeTextField;
}

QLabel* ConversationFormViewController::descLabel() const { return ui_->_descLabel; }

QPushButton* ConversationFormViewController::cancelButton() const { return ui_->_cancelButton; }

QPushButton* ConversationFormViewController::createButton() const { return ui_->_createButton; }
