#include "app/chat/ChatCellFactory.h"

#include <QDateTime>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <set>
#include <string>
#include <utility>

#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/BXKChatData.h"
#include "app/chat/ChatDateCellView.h"
#include "app/chat/ChatTextCellView.h"
#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/Additions/DateAddition.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/BXKWebImageManager.h"
#include "cocoa/BXCService.h"
#include "cocoa/BXCServiceManager.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Chat/BXCMessage.h"
#include "ui_ChatDateCellView.h"
#include "ui_ChatTextCellView.h"

namespace {

constexpr double kAvatarSide = 35;
constexpr QRgb kTimeColor = 0xB2B2B2;
constexpr int kTimeFontSize = 12;
const QString kNameTimeGap = QStringLiteral("   ");

void showAvatar(QLabel* avatarView, const std::optional<std::string>& address) {
  if (!address || !avatarView) return;
  const QUrl url(QString::fromStdString(*address), QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty()) return;
  // The cell may show another row by then; the picture goes to it anyway.
  BXKWebImageManager::sharedManager().downloadImageWithURL(
      url, [avatar = QPointer<QLabel>(avatarView)](const QImage& image) {
        if (avatar && !image.isNull()) avatar->setPixmap(QPixmap::fromImage(image));
      });
}

void showSenderLine(BXKAttributedLabel* label, const QString& name, double createdAt) {
  if (!label) return;
  const QString time = bxk::hourMinFormatter().stringFromDate(
      QDateTime::fromSecsSinceEpoch(static_cast<qint64>(createdAt)));
  label->setStringValue(name + kNameTimeGap + time);
  const BXKRange timeRange{name.size() + kNameTimeGap.size(), time.size()};
  QFont small = label->font();
  small.setPixelSize(kTimeFontSize);
  label->setTextColor(bxk::colorWithHexRGB(kTimeColor), timeRange);
  label->setFont(small, timeRange);
}

}  // namespace

// Ids asked of the service, shared with the answers still to come.
struct ChatCellFactory::Senders {
  ReloadTable reloadTable;
  std::set<std::string> askedUsers;
  std::set<std::string> askedServices;
};

ChatCellFactory::ChatCellFactory(ReloadTable reloadTable)
    : senders_(std::make_shared<Senders>(Senders{std::move(reloadTable), {}, {}})) {}

ChatCellFactory::~ChatCellFactory() = default;

std::unique_ptr<ChatTextCellView> ChatCellFactory::makeTextCell() {
  auto cell = std::make_unique<ChatTextCellView>();
  Ui::chat_cell_view form;
  form.setupUi(cell.get());
  cell->setNameLabel(form.nameLabel);
  cell->setAvatarImageView(form.avatarImageView);
  return cell;
}

std::unique_ptr<ChatDateCellView> ChatCellFactory::makeDateCell() {
  auto cell = std::make_unique<ChatDateCellView>();
  Ui::chat_date_cell_view form;
  form.setupUi(cell.get());
  cell->setDateLabel(form.dateLabel);
  cell->setSplitLine(form._splitLine);
  return cell;
}

std::unique_ptr<BXKTableRowView> ChatCellFactory::chatCellWithChatData(
    const std::shared_ptr<BXKChatData>& chatData) {
  if (!chatData) return nullptr;
  if (chatData->isSectionHeader()) {
    auto cell = makeDateCell();
    cell->setDate(chatData->date());
    return cell;
  }
  auto cell = makeTextCell();
  if (chatData->message()) showSender(*cell, *chatData->message());
  cell->setChatData(chatData);
  return cell;
}

void ChatCellFactory::showSender(ChatTextCellView& cell, const BXCMessage& message) {
  const std::weak_ptr<Senders> weak = senders_;
  const auto reload = [weak](const auto&) {
    if (const auto senders = weak.lock()) senders->reloadTable();
  };
  const std::string uid = message.uid();
  if (message.fromType() == BXCMessageFromTypeUser) {
    const auto users = BXCUserManager::defaultManager();
    if (!users) return;
    if (const auto user = users->fetchUserFromCacheByUID(uid)) {
      showSenderLine(cell.nameLabel(), QString::fromStdString(user->displayName()),
                     message.createdAt());
      showAvatar(cell.avatarImageView(),
                 user->headerURLWithViewSize({kAvatarSide, kAvatarSide}, BXKUtils::screenScale()));
    } else if (senders_->askedUsers.insert(uid).second) {
      users->getUserByUID(uid, reload, nullptr);
    }
    return;
  }
  const auto services = BXCServiceManager::defaultManager();
  if (!services) return;
  if (const auto service = services->fetchServiceFromCacheByServiceID(uid)) {
    showSenderLine(cell.nameLabel(), QString::fromStdString(service->displayName()),
                   message.createdAt());
    showAvatar(cell.avatarImageView(), service->headerURL());
  } else if (senders_->askedServices.insert(uid).second) {
    services->getServiceByServiceID(uid, reload, nullptr);
  }
}
