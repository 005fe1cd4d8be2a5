#include "app/sessions/OpenDMViewController.h"

#include <QLineEdit>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <set>

#include "app/kit/Additions/StringAddition.h"
#include "app/kit/AppLog.h"
#include "app/kit/BXKWebImageManager.h"
#include "app/kit/Constants.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/sessions/OpenDMCellView.h"
#include "cocoa/BXCIM.h"
#include "cocoa/BXCIMManager.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "ui_OpenDMViewController.h"

namespace {

constexpr int kOpenDMRowHeight = 44;
constexpr double kOpenDMAvatarSide = 25;
constexpr uint64_t kActiveMember = 1;

bool matchesTyped(const BXCUser& user, const QString& typed) {
  return bxk::toQString(user.displayName()).contains(typed, Qt::CaseInsensitive) ||
         bxk::toQString(user.name()).contains(typed, Qt::CaseInsensitive);
}

}  // namespace

OpenDMViewController::OpenDMViewController() : ui_(std::make_unique<Ui::OpenDMViewController>()) {}

OpenDMViewController::~OpenDMViewController() {
  if (isViewLoaded()) ui_->_contactsTableView->setDataSource(nullptr);
}

void OpenDMViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  ui_->_contactsTableView->setDataSource(this);
  connect(ui_->_searchField, &QLineEdit::textEdited, this,
          &OpenDMViewController::controlTextDidChange);
}

void OpenDMViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  std::set<std::string> withSession;
  if (const std::shared_ptr<BXCIMManager> IMs = BXCIMManager::defaultManager()) {
    for (const auto& IM : IMs->fetchIMsFromCache()) {
      if (const std::shared_ptr<BXCUser> user = IM->user()) withSession.insert(user->userID());
    }
  }
  const std::shared_ptr<BXCUser> me = BXCUser::me();
  const std::string myID = me ? me->userID() : std::string();
  if (const std::shared_ptr<BXCUserManager> users = BXCUserManager::defaultManager()) {
    for (const auto& user : users->fetchUsersFromCache()) {
      if (withSession.count(user->userID()) == 0 && user->state() == kActiveMember &&
          user->userID() != myID) {
        usersNotInSession_.push_back(user);
      }
    }
  }
  usersDataSource_ = usersNotInSession_;
  view()->setWindowTitle(qtTrId("S_SESSION_OPEN_DM_TITLE"));
  observer_ = ScreenNotificationCenter::defaultCenter().addObserver(
      openDMButtonDidClickNotification(),
      [this](const Notification& notification) { _messagesButtonDidClick(notification); });
  ui_->_contactsTableView->reloadData();
}

void OpenDMViewController::viewWillAppear() {
  ViewController::viewWillAppear();
  _setupApperance();
}

void OpenDMViewController::_setupApperance() {
  ui_->_searchField->setPlaceholderText(qtTrId("S_SESSION_SEARCH_USER_PLACEHOLDER"));
  ui_->_searchField->setAccessibleName(ui_->_searchField->placeholderText());
  ui_->_contactsTableView->setStyleSheet(
      QStringLiteral("BXKTableView { border-radius: %1px; }").arg(largeCornerRadius()));
  QWidget* const window = view()->window();
  if (window && window != view()) window->setFixedSize(window->size());
}

void OpenDMViewController::controlTextDidChange(const QString& typed) {
  if (typed.isEmpty()) {
    usersDataSource_ = usersNotInSession_;
  } else {
    usersDataSource_.clear();
    std::copy_if(
        usersNotInSession_.begin(), usersNotInSession_.end(), std::back_inserter(usersDataSource_),
        [&typed](const std::shared_ptr<BXCUser>& user) { return matchesTyped(*user, typed); });
  }
  ui_->_contactsTableView->reloadData();
}

int OpenDMViewController::numberOfRows(BXKTableView&) {
  return static_cast<int>(usersDataSource_.size());
}

int OpenDMViewController::heightOfRow(BXKTableView&, int) { return kOpenDMRowHeight; }

std::unique_ptr<BXKTableRowView> OpenDMViewController::rowView(BXKTableView&, int row) {
  if (row < 0 || row >= static_cast<int>(usersDataSource_.size())) return nullptr;
  const BXCUser& user = *usersDataSource_[static_cast<size_t>(row)];
  std::unique_ptr<OpenDMCellView> cell = OpenDMCellView::make();
  cell->setUserID(bxk::toQString(user.userID()));
  cell->displayNameLabel()->setText(bxk::shownName(user.displayName()));
  cell->displayNameLabel()->setToolTip(bxk::shownNameTip(user));
  cell->usernameLabel()->setText(QStringLiteral("@") + bxk::shownName(user.name()));
  const std::optional<std::string> address =
      user.headerURLWithViewSize(BXCSize{kOpenDMAvatarSide, kOpenDMAvatarSide}, kAvatarScale);
  const QUrl url(address ? bxk::toQString(*address) : QString());
  if (url.isValid() && !url.isEmpty()) {
    const QPointer<OpenDMCellView> shown(cell.get());
    const QString userID = cell->userID();
    BXKWebImageManager::sharedManager().downloadImageWithURL(
        url, QSizeF(kOpenDMAvatarSide * kAvatarScale, kOpenDMAvatarSide * kAvatarScale).toSize(),
        [shown, userID](const QImage& image) {
          if (!shown || shown->userID() != userID) return;
          shown->avatarImageView()->setPixmap(QPixmap::fromImage(image));
        });
  }
  return cell;
}

void OpenDMViewController::_messagesButtonDidClick(const Notification& notification) {
  const auto* const row = qobject_cast<OpenDMCellView*>(notification.object.value<QObject*>());
  if (!row) return;
  openIM(row->userID());
}

void OpenDMViewController::openIM(const QString& userID) {
  const std::shared_ptr<BXCIMManager> IMs = BXCIMManager::defaultManager();
  if (!IMs) return;
  const QPointer<OpenDMViewController> self(this);
  IMs->createIMWithUID(
      userID.toStdString(),
      [self](const std::shared_ptr<BXCIM>& IM) {
        ScreenNotificationCenter::defaultCenter().post(dmDidOpenNotification(),
                                                       QString::fromStdString(IM->IMID()));
        if (!self) return;
        if (const std::shared_ptr<WindowController> window = self->windowController()) {
          window->close();
        }
      },
      [](const BXCError& error) {
        qCInfo(appLog, "Open DM failed with error %s", error.localizedDescription.c_str());
      });
}

QLineEdit& OpenDMViewController::searchField() const { return *ui_->_searchField; }

BXKTableView& OpenDMViewController::contactsTableView() const { return *ui_->_contactsTableView; }
