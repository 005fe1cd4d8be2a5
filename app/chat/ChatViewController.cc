#include "app/chat/ChatViewController.h"

#include <QLabel>
#include <QVBoxLayout>
#include <memory>

namespace {

QString describe(const QString& call, int channelType, const QString& channelID) {
  return QStringLiteral("%1 %2 %3").arg(call).arg(channelType).arg(channelID);
}

}  // namespace

ChatViewController::ChatViewController() = default;

ChatViewController::~ChatViewController() = default;

void ChatViewController::setupUi(QWidget* root) {
  auto layout = std::make_unique<QVBoxLayout>();
  auto label = std::make_unique<QLabel>(shownText_);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label_ = label.get();
  layout->addWidget(label.release());
  root->setLayout(layout.release());
}

void ChatViewController::shouldChangeChannel(int channelType, const QString& channelID) {
  calls_.append(describe(QStringLiteral("shouldChangeChannel"), channelType, channelID));
}

void ChatViewController::resetData(int channelType, const QString& channelID) {
  calls_.append(describe(QStringLiteral("resetData"), channelType, channelID));
  show(channelType, channelID);
}

void ChatViewController::resetData(int channelType, const QString& channelID,
                                   const std::optional<QString>& chatInput) {
  calls_.append(describe(QStringLiteral("resetData"), channelType, channelID) +
                QStringLiteral(" ") + chatInput.value_or(QString()));
  show(channelType, channelID);
}

void ChatViewController::reportLeave(const QString& channelID) {
  if (ChatViewControllerDelegate* const listener = delegate()) {
    listener->didLeaveChannel(*this, channelID);
  }
}

void ChatViewController::reportStar(bool starred, int channelType, const QString& channelID) {
  if (ChatViewControllerDelegate* const listener = delegate()) {
    listener->didStar(*this, starred, channelType, channelID);
  }
}

void ChatViewController::show(int channelType, const QString& channelID) {
  const QString prefix = channelType == 2 ? QStringLiteral("@") : QStringLiteral("#");
  shownText_ = channelID.isEmpty() ? QString() : prefix + channelID;
  if (label_) label_->setText(shownText_);
}
