/*
 * Runs the sidebar: a column of entries that switch panes, the user's avatar and status, and menus
 * leading to the team's web pages. Entries are collected by addViewController and turned into
 * buttons when the view appears; a click travels from button tag to index to the delegate, which
 * does the actual switching. Status changes go to the user manager and show in the dot only once
 * they succeed. Menus are built anew for each click, so they reflect the current user and
 * permissions.
 */
#include "app/shell/TabBarController.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <utility>

#include "app/kit/Accessibility.h"
#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/AppLog.h"
#include "app/kit/BXKImage.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/BXKWebImageManager.h"
#include "app/kit/Constants.h"
#include "app/kit/ExternalUrl.h"
#include "app/kit/InWindowMenu.h"
#include "app/kit/Views/BXKAnnouncementView.h"
#include "app/kit/Views/BXKButton.h"
#include "app/kit/Views/BXKUserStatusView.h"
#include "app/kit/Views/BXKView.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCTeam.h"
#include "cocoa/BXCUserManager.h"
#include "ui_TabBarController.h"

namespace {

constexpr uint32_t kTabBarColor = 0x4BBCB7;
constexpr uint32_t kStatusDotColor = 0xA4FFFA;
constexpr int kColumnOffset = 90;
// Entries start 60 apart. A button of 35, a gap of 5 and a label of 15 take 55 of that, leaving 5
// before the next entry.
constexpr int kEntryPitch = 60;
constexpr int kEntryHeight = 68;
constexpr int kEntryGap = 5;
constexpr int kButtonSide = 35;
constexpr int kLabelHeight = 15;
// Button tags are this base plus the entry's index, and _barButtonDidClick subtracts it again.
constexpr int kTagBase = 100;
constexpr double kOwnAvatarSide = 72;
constexpr double kAvatarCornerRadius = 5;
// Compared for equality, so a larger role number does not count as administrator.
constexpr uint64_t kAdministratorRole = 4;
constexpr uint64_t kIntegrationsPermission = 0x4000;

// Null both without a director and when the director has no user, so callers need only one test.
std::shared_ptr<BXCUser> signedInUser() {
  const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
  return director ? director->me() : nullptr;
}

// The avatar with the button's rounded corners.
QPixmap roundedAvatar(const QPixmap& image, QSize size) {
  QPixmap shaped(size);
  // A new pixmap has undefined contents; without this fill the corners outside the clip could show
  // garbage.
  shaped.fill(Qt::transparent);
  QPainter painter(&shaped);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath corners;
  corners.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), kAvatarCornerRadius,
                         kAvatarCornerRadius);
  painter.setClipPath(corners);
  // Scales the image to fill the whole target, so an image of other proportions is stretched
  // rather than cropped.
  painter.drawPixmap(shaped.rect(), image);
  return shaped;
}

void fillBackground(QWidget& widget, const QColor& color) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, color);
  widget.setPalette(palette);
  // A plain child widget does not paint its palette's window colour unless this is set.
  widget.setAutoFillBackground(true);
}

}  // namespace

TabBarController::TabBarController() : ui_(std::make_unique<Ui::TabBarController>()) {}

TabBarController::~TabBarController() = default;

void TabBarController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  ui_->_logoButton->setImage(BXKImage::named(QStringLiteral("ico_logo")), BXKControlStateNormal);
  ui_->_logoButton->addTarget([this] { _teamActionButtonDidClick(); });
  ui_->_userHeaderButton->addTarget([this] { _userHeaderButtonDidClick(); });
  // The dot lets mouse events through, so it does not block the status button where the two
  // overlap.
  ui_->_userStatusView->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(ui_->_userStatusButton, &QPushButton::clicked, this,
          &TabBarController::_statusButtonDidClick);
  connect(ui_->_personalActionButton, &QPushButton::clicked, this,
          &TabBarController::_personalActionButtonDidClick);
  bxk::setToolTip(*ui_->_logoButton, qtTrId("S_TOOLTIP_TEAM"));
  bxk::setToolTip(*ui_->_userHeaderButton, qtTrId("S_ACTION_YOUR_ACCOUNT"));
  bxk::setToolTip(*ui_->_userStatusButton, qtTrId("S_TOOLTIP_STATUS"));
  bxk::setToolTip(*ui_->_personalActionButton, qtTrId("S_TOOLTIP_MORE"));
  for (QPushButton* const button : {ui_->_userStatusButton, ui_->_personalActionButton}) {
    // Reachable with the Tab key, while a mouse click does not pull the focus away from where the
    // user is typing.
    button->setFocusPolicy(Qt::TabFocus);
  }
  bxk::setDecorative(*ui_->_userStatusView);
  // Owned by root. setStatus uses it to speak a change that is otherwise only a change of colour.
  statusAnnouncement_ = new BXKAnnouncementView(root);
}

// The order of calls fixes each entry's index. Buttons are made in viewWillAppear, so an entry
// added later stays invisible until the next appearance.
void TabBarController::addViewController(ViewController* viewController,
                                         ViewController* detailViewController,
                                         const std::optional<QPixmap>& image,
                                         const std::optional<QPixmap>& highlightImage,
                                         const std::optional<QString>& title) {
  items_.push_back(Item{viewController, detailViewController, image, highlightImage, title});
}

// The index is stored even when it is out of range, but then no one is told: with two entries, 5
// is kept and the next click on either entry counts as a change. A call with the current index
// does reach the delegate again; only clicks filter repeats.
void TabBarController::setSelectedIndex(int64_t index) {
  selectedIndex_ = index;
  if (index < 0 || index >= static_cast<int64_t>(items_.size())) return;
  if (TabBarControllerDelegate* const listener = delegate()) {
    const Item& item = items_[static_cast<size_t>(index)];
    listener->didSelectTabBarIndex(*this, index, item.viewController, item.detailViewController);
  }
}

void TabBarController::viewWillAppear() {
  ViewController::viewWillAppear();
  fillBackground(*view(), bxk::colorWithHexRGB(kTabBarColor));
  loadAvatar();
  layoutEntryColumn();
  // A radius of half the width makes a square button round: a width of 12 gives a radius of 6.
  ui_->_userStatusButton->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; border: none; border-radius: %2px; }")
          .arg(accentColor().name())
          .arg(ui_->_userStatusButton->width() / 2));
  ui_->_userStatusView->setFillColor(bxk::colorWithHexRGB(kStatusDotColor));
}

// Leaves the present image in place when there is no user, no usable address or no decoded
// picture.
void TabBarController::loadAvatar() {
  const std::shared_ptr<BXCUser> me = signedInUser();
  if (!me) return;
  const std::optional<std::string> address =
      me->headerURLWithViewSize(BXCSize{kOwnAvatarSide, kOwnAvatarSide}, kAvatarScale);
  const QUrl url(address ? QString::fromStdString(*address) : QString());
  if (!url.isValid() || url.isEmpty()) return;
  const QPointer<BXKButton> button(ui_->_userHeaderButton);
  // The requested size is in scaled pixels: at a scale of 2, a side of 72 asks for 144 by 144.
  BXKWebImageManager::sharedManager().downloadImageWithURL(
      url, QSizeF(kOwnAvatarSide * kAvatarScale, kOwnAvatarSide * kAvatarScale).toSize(),
      [button](const QImage& image) {
        // The download may finish after the bar is gone, or fail with a null image.
        if (!button || image.isNull()) return;
        button->setImage(roundedAvatar(QPixmap::fromImage(image), button->size()),
                         BXKControlStateNormal);
      });
}

// Each appearance builds the column afresh; the old one goes first.
void TabBarController::layoutEntryColumn() {
  // Keeps the old column until this method returns, then deletes it together with its buttons and
  // labels. It is null on the first appearance.
  const std::unique_ptr<BXKView> earlier(column_.data());
  QWidget& bar = *view();
  // The logo's own coordinates may be relative to an inner container, so its bottom edge is mapped
  // into the bar before the column is placed below it.
  const QPoint logoBottom = ui_->_logoButton->mapTo(&bar, QPoint(0, ui_->_logoButton->height()));
  const int count = static_cast<int>(items_.size());
  auto column = std::make_unique<BXKView>(&bar);
  // Three entries give 3 * 68 - 5 = 199, while the last label ends at 2 * 60 + 55 = 175, so no
  // label is cut off.
  column->setGeometry(0, logoBottom.y() + kColumnOffset, bar.width(),
                      count * kEntryHeight - kEntryGap);
  // Centres the buttons: a bar 75 wide gives (75 - 35) / 2 = 20.
  const int x = (bar.width() - kButtonSide) / 2;
  for (int i = 0; i < count; ++i) {
    const Item& item = items_[static_cast<size_t>(i)];
    // The column is the parent from the start; the unique_ptr only covers the setup, until the
    // release at the end of the loop body.
    auto button = std::make_unique<BXKButton>(column.get());
    if (item.image) button->setImage(*item.image, BXKControlStateNormal);
    if (item.highlightImage) button->setImage(*item.highlightImage, BXKControlStateHighlighted);
    button->setGeometry(x, i * kEntryPitch, kButtonSide, kButtonSide);
    const int tag = kTagBase + i;
    // The tag is captured by value because the loop variable no longer exists when the click
    // comes.
    button->addTarget([this, tag] { _barButtonDidClick(tag); });
    // An entry without a title is named after the pane it shows.
    const QString pane = item.viewController && item.viewController->isViewLoaded()
                             ? item.viewController->view()->accessibleName()
                             : QString();
    // The pane's name is taken only from a view that is already loaded, so building the bar does
    // not force a pane to load early. Without a title or a loaded view the tooltip text is empty.
    bxk::setToolTip(*button, item.title.value_or(pane));
    auto label = std::make_unique<QLabel>(item.title.value_or(QString()), column.get());
    // Otherwise QLabel guesses the format, and a title that looks like markup would be rendered as
    // such.
    label->setTextFormat(Qt::PlainText);
    // The button beside it reads the same title.
    bxk::setDecorative(*label);
    // The label sits under its button: for the second entry, 60 + 35 + 5 = 100.
    label->setGeometry(x, i * kEntryPitch + kButtonSide + kEntryGap, kButtonSide, kLabelHeight);
    label->setStyleSheet(QStringLiteral("color: white; background: %1;").arg(accentColor().name()));
    // From here the column alone owns both widgets; keeping the unique_ptrs would delete them at
    // the end of this pass.
    button.release();
    label.release();
  }
  // A child added to a parent that is already visible stays hidden until it is shown explicitly.
  column->show();
  column_ = column.release();
}

// Tag 102 is index 2. Clicking the entry already selected does nothing, so the delegate is not
// asked to show the same pane again.
void TabBarController::_barButtonDidClick(int tag) {
  const int64_t index = tag - kTagBase;
  if (index != selectedIndex_) setSelectedIndex(index);
}

// --- Menus

QString TabBarController::statusTitle(BXCStatusType status) {
  // Statuses without a menu entry, offline among them, give an empty title, which setStatus takes
  // as nothing to announce.
  switch (status) {
    case BXCStatusTypeOnline:
      return qtTrId("S_STATUS_ONLINE");
    case BXCStatusTypeAway:
      return qtTrId("S_STATUS_AWAY");
    case BXCStatusTypeBusy:
      return qtTrId("S_STATUS_BUSY");
    default:
      return {};
  }
}

// Ticks the entry matching the user's current status. Without a signed-in user the status counts
// as offline, which matches none of the three, so nothing is ticked.
std::unique_ptr<QMenu> TabBarController::statusMenu() {
  auto menu = std::make_unique<QMenu>();
  const std::shared_ptr<BXCUser> me = signedInUser();
  const BXCStatusType status = me ? me->status() : BXCStatusTypeOffline;
  struct Entry {
    const char* key;
    const char* image;
    void (TabBarController::*action)();
    BXCStatusType status;
  };
  for (const Entry& entry :
       {Entry{"S_STATUS_ONLINE", "status_online", &TabBarController::_onlineStatusButtonDidClick,
              BXCStatusTypeOnline},
        Entry{"S_STATUS_AWAY", "status_away", &TabBarController::_awayStatusButtonDidClick,
              BXCStatusTypeAway},
        Entry{"S_STATUS_BUSY", "status_busy", &TabBarController::_busyStatusButtonDidClick,
              BXCStatusTypeBusy}}) {
    // Passing this as the receiver ties the action to the bar: if the bar is destroyed first, Qt
    // drops the connection.
    QAction* const action =
        menu->addAction(QIcon(BXKImage::named(QString::fromLatin1(entry.image))),
                        bxk::literalTitle(qtTrId(entry.key)), this, entry.action);
    action->setCheckable(true);
    action->setChecked(status == entry.status);
  }
  if (status == BXCStatusTypeOffline) qCInfo(appLog, "offline");
  return menu;
}

std::unique_ptr<QMenu> TabBarController::personalMenu() {
  auto menu = std::make_unique<QMenu>();
  menu->addAction(bxk::literalTitle(qtTrId("S_ACTION_YOUR_ACCOUNT")), this,
                  &TabBarController::_accountSettingButtonDidClick);
  return menu;
}

// Integrations depend on a permission and invitations and settings on the role, so an
// administrator without that permission does not see integrations. The site and help entries
// appear regardless; without a current team openTeamPage simply opens nothing for them.
std::unique_ptr<QMenu> TabBarController::teamMenu() {
  auto menu = std::make_unique<QMenu>();
  const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
  const std::shared_ptr<BXCUser> me = signedInUser();
  const bool administrator = me && me->role() == kAdministratorRole;
  if (director && director->hasPermission(kIntegrationsPermission)) {
    menu->addAction(bxk::literalTitle(qtTrId("S_ACTION_CONFIGURE_INTEGRATIONS")), this,
                    &TabBarController::_configureIntegrationsButtonDidClick);
  }
  if (administrator) {
    menu->addAction(bxk::literalTitle(qtTrId("S_ACTION_SEND_INVITATIONS")), this,
                    &TabBarController::_sendInvitesButtonDidClick);
  }
  menu->addAction(bxk::literalTitle(qtTrId("S_ACTION_OPEN_TEAM_SITE")), this,
                  &TabBarController::_openTeamSiteButtonDidClick);
  if (administrator) {
    menu->addAction(bxk::literalTitle(qtTrId("S_ACTION_OPEN_TEAM_SETTING")), this,
                    &TabBarController::_openTeamSettingButtonDidClick);
  }
  menu->addAction(bxk::literalTitle(qtTrId("S_ACTION_HELP_AND_FEEDBACK")), this,
                  &TabBarController::_helpButtonDidClick);
  return menu;
}

void TabBarController::popUp(std::unique_ptr<QMenu> menu, QWidget& over) {
  // Anchors the menu at an empty rectangle on the button's top right corner, (40, 0) for a button
  // 40 wide, so it opens beside the button. Ownership of the menu moves along.
  InWindowMenu::open(std::move(menu), over, QRect(QPoint(over.width(), 0), QSize(0, 0)));
}

void TabBarController::_statusButtonDidClick() { popUp(statusMenu(), *ui_->_userStatusButton); }

void TabBarController::_personalActionButtonDidClick() {
  popUp(personalMenu(), *ui_->_personalActionButton);
}

void TabBarController::_teamActionButtonDidClick() { popUp(teamMenu(), *ui_->_logoButton); }

// --- Presence

void TabBarController::_onlineStatusButtonDidClick() { setStatus(BXCStatusTypeOnline); }
void TabBarController::_awayStatusButtonDidClick() { setStatus(BXCStatusTypeAway); }
void TabBarController::_busyStatusButtonDidClick() { setStatus(BXCStatusTypeBusy); }
void TabBarController::_offlineStatusButtonDidClick() { setStatus(BXCStatusTypeOffline); }

// The dot waits for the success callback, so a failed request is only logged and the old colour
// stays.
void TabBarController::setStatus(BXCStatusType status) {
  const std::shared_ptr<BXCUserManager> users = BXCUserManager::defaultManager();
  if (!users) return;
  // Both widgets may be destroyed before the answer arrives. They are guarded separately, so
  // either can be updated without the other.
  const QPointer<BXKUserStatusView> dot(ui_->_userStatusView);
  const QPointer<BXKAnnouncementView> told(statusAnnouncement_);
  users->setUserStatus(
      status,
      [dot, told, status] {
        // The dot alone shows the change; a screen reader is told it.
        if (told && !statusTitle(status).isEmpty()) told->announce(statusTitle(status));
        if (!dot) return;
        // Online uses the same dot colour as viewWillAppear; other statuses are passed to the
        // status view itself.
        if (status == BXCStatusTypeOnline) {
          dot->setFillColor(bxk::colorWithHexRGB(kStatusDotColor));
        } else {
          dot->setUserStatus(status);
        }
      },
      [](const BXCError& error) {
        qCInfo(appLog, "set status failed with error %s", error.localizedDescription.c_str());
      });
}

// --- Team pages

void TabBarController::openTeamPage(PageBuilder builder) const {
  const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
  const std::shared_ptr<BXCTeam> team = director ? director->currentTeam() : nullptr;
  if (!team) return;
  if (const std::optional<QUrl> page = builder(QString::fromStdString(team->subdomain()))) {
    openExternalUrl(*page);
  }
}

// The avatar is a shortcut to the same page as the account entry in the personal menu.
void TabBarController::_userHeaderButtonDidClick() {
  openTeamPage(&BXKUtils::profileURLFromSubdomain);
}
void TabBarController::_accountSettingButtonDidClick() {
  openTeamPage(&BXKUtils::profileURLFromSubdomain);
}
void TabBarController::_configureIntegrationsButtonDidClick() {
  openTeamPage(&BXKUtils::serviceURLFromSubdomain);
}
void TabBarController::_sendInvitesButtonDidClick() {
  openTeamPage(&BXKUtils::invitesURLFromSubdomain);
}
void TabBarController::_openTeamSiteButtonDidClick() {
  openTeamPage(&BXKUtils::dashboardURLFromSubdomain);
}
void TabBarController::_openTeamSettingButtonDidClick() {
  openTeamPage(&BXKUtils::teamSettingURLFromSubdomain);
}
void TabBarController::_helpButtonDidClick() { openTeamPage(&BXKUtils::helpURLFromSubdomain); }

// This and the two accessors below dereference widgets that setupUi creates, so the view has to be
// loaded before they are called.
BXKUserStatusView& TabBarController::userStatusView() const { return *ui_->_userStatusView; }

BXKButton& TabBarController::userHeaderButton() const { return *ui_->_userHeaderButton; }

BXKButton& TabBarController::logoButton() const { return *ui_->_logoButton; }
