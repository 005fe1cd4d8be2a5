/*
 * Shows the members of a channel or group in a table that this screen both feeds and handles. The
 * first load draws the add row alone; a background read then delivers the channel, and showMembers
 * stores it with its members and reloads. Row 0 stays the add row, so a member's row is one above
 * its index in _usersDataSource. Each member row carries two closures, leading to
 * openDirectMessage and callMember, and Return reaches the first by clicking the row's button.
 * Late replies go through a QPointer, as the screen may be gone by then.
 */
#include "app/channels/ChannelMembersViewController.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "app/channels/ChannelAddMemberViewController.h"
#include "app/channels/ChannelMembersCell.h"
#include "app/channels/ChannelMembersForAddCell.h"
#include "app/channels/MemberAvatar.h"
#include "app/channels/RoundedCorners.h"
#include "app/kit/Accessibility.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/Constants.h"
#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/TeamNames.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/ViewController/StoryboardSegue.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKToastView.h"
#include "app/kit/Views/BXKUserStatusView.h"
#include "cocoa/BXCCallManager.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCConversationListReader.h"
#include "cocoa/BXCIM.h"
#include "cocoa/BXCIMManager.h"
#include "cocoa/BXCUser.h"
#include "ui_ChannelMembersViewController.h"

namespace {

constexpr int kAddRowHeight = 65;
constexpr int kMemberRowHeight = 48;
constexpr BXCSize kMemberAvatarSize{30, 30};
constexpr double kToastSeconds = 2.5;

}  // namespace

ChannelMembersViewController::ChannelMembersViewController()
    : ui_(std::make_unique<Ui::ChannelMembersViewController>()) {}

// The view outlives this object until the base deletes it; its table must not
// call back into a half-destroyed screen.
ChannelMembersViewController::~ChannelMembersViewController() {
  if (isViewLoaded()) {
    ui_->_membersTableView->setDataSource(nullptr);
    ui_->_membersTableView->setDelegate(nullptr);
  }
}

void ChannelMembersViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  bxk::setDialog(*root);
  ui_->_closeButton->setIcon(root->style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  connect(ui_->_closeButton, &QToolButton::clicked, this,
          &ChannelMembersViewController::_closeButtonDidClick);
  // The destructor takes both of these back. The event filter needs no such step, since Qt forgets
  // a filter object once it is destroyed.
  ui_->_membersTableView->setDataSource(this);
  ui_->_membersTableView->setDelegate(this);
  ui_->_membersTableView->installEventFilter(this);
}

// Tab from a member row goes into its buttons before it leaves the table.
bool ChannelMembersViewController::eventFilter(QObject* watched, QEvent* event) {
  // Qt reports Shift+Tab as Key_Backtab, so going backwards is left to the base class. The cast is
  // reached only after the type check has proved a key event.
  if (watched != ui_->_membersTableView || event->type() != QEvent::KeyPress ||
      static_cast<QKeyEvent*>(event)->key() != Qt::Key_Tab) {
    return ViewController::eventFilter(watched, event);
  }
  ChannelMembersCell* const row = currentMemberRow();
  // True swallows the Tab, because a button now has the keyboard. False, with no member row or no
  // button that acts, lets the table handle the Tab itself.
  return row && row->focusFirstButton();
}

ChannelMembersCell* ChannelMembersViewController::currentMemberRow() const {
  BXKTableView& table = *ui_->_membersTableView;
  const int row = table.currentRow();
  return row > 0 ? dynamic_cast<ChannelMembersCell*>(table.rowViewAtRow(row, true)) : nullptr;
}

void ChannelMembersViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  // _usersDataSource is still empty here, so this puts up one row, and the title reads as a
  // channel's until the kind is known.
  ui_->_membersTableView->reloadData();
  showTitle();
  // Rows take their names when they are built, so a change shows only after a reload. The QPointer
  // turns a call that comes after the table is gone into nothing.
  TeamNames::onChange(this, [rows = QPointer(ui_->_membersTableView)] {
    if (rows) rows->reloadData();
  });
  // Read off the GUI thread: a team of thousands would hold the panel
  // mid-slide. The add row shows meanwhile.
  membersOnTheirWay_ = true;
  BXCConversationListReader::readChannelInBackground(
      channelID.toStdString(), false,
      [screen = QPointer(this)](BXCConversationListReader::ChannelContents contents) {
        if (screen) screen->showMembers(std::move(contents.channel));
      });
}

void ChannelMembersViewController::showMembers(std::shared_ptr<BXCChannel> channel) {
  membersOnTheirWay_ = false;
  // Stored before the reload, because addRow asks isGroup() while it makes its row. A null channel
  // leaves the member list as it was and gives the channel wording.
  _channel = std::move(channel);
  if (_channel) _usersDataSource = _channel->members();
  ui_->_membersTableView->reloadData();
  showTitle();
}

void ChannelMembersViewController::showTitle() {
  ui_->_titleLabel->setText(
      qtTrId(isGroup() ? "S_GROUP_MEMBERS_LABEL" : "S_CHANNEL_MEMBERS_LABEL"));
  ui_->_membersTableView->setAccessibleName(ui_->_titleLabel->text());
  view()->setAccessibleName(ui_->_titleLabel->text());
}

void ChannelMembersViewController::viewWillAppear() {
  ViewController::viewWillAppear();
  _setupApperance();
}

void ChannelMembersViewController::_setupApperance() {
  RoundedCorners::apply(*ui_->_membersTableView, largeCornerRadius());
  ui_->_headerBackView->setBackgroundColor(QColor(Qt::white));
  ui_->_headerButtomLineView->setBackgroundColor(splitLineColor());
}

bool ChannelMembersViewController::isGroup() const {
  return _channel && !_channel->isPublicChannel();
}

int ChannelMembersViewController::numberOfRows(BXKTableView& /*tableView*/) {
  // The extra one is the add row: three members make four rows, and an empty list still has one.
  return static_cast<int>(_usersDataSource.size()) + 1;
}

int ChannelMembersViewController::heightOfRow(BXKTableView& /*tableView*/, int row) {
  // With three members the heights add up to 65 + 3 * 48 = 209.
  return row == 0 ? kAddRowHeight : kMemberRowHeight;
}

std::unique_ptr<BXKTableRowView> ChannelMembersViewController::rowView(BXKTableView& /*tableView*/,
                                                                       int row) {
  if (row == 0) return addRow();
  // Row 1 shows member 0 and row 3 shows member 2. A row past the end makes at() throw instead of
  // reading stray memory.
  return memberRow(_usersDataSource.at(static_cast<size_t>(row - 1)));
}

std::unique_ptr<BXKTableRowView> ChannelMembersViewController::addRow() const {
  auto cell = std::make_unique<ChannelMembersForAddCell>();
  cell->setObjectName(kChannelMemberForAddCellID);
  cell->titleLabel()->setText(qtTrId(isGroup() ? "S_GROUP_ADD_MEMBER" : "S_CHANNEL_ADD_MEMBER"));
  return cell;
}

std::unique_ptr<BXKTableRowView> ChannelMembersViewController::memberRow(
    const std::shared_ptr<BXCUser>& member) {
  auto cell = std::make_unique<ChannelMembersCell>();
  cell->setObjectName(kChannelMemberCellID);
  cell->userStatusView()->setUserStatus(member->status());
  cell->nameLabel()->setText(bxk::shownName(member->displayName()));
  cell->nameLabel()->setToolTip(bxk::shownNameTip(*member));
  cell->usernameLabel()->setText(QStringLiteral("@") + bxk::shownName(member->name()));
  MemberAvatar::load(*member, kMemberAvatarSize, kAvatarScale, cell->avatarImageView());
  setButtons(*cell, *member);
  // The closures own the member but only watch the screen: the member stays valid after
  // _usersDataSource is replaced, and a click that comes after the screen is gone does nothing.
  const QPointer<ChannelMembersViewController> screen(this);
  cell->makeChatClosure = [screen, member] {
    if (screen) screen->openDirectMessage(member);
  };
  cell->makeCallClosure = [screen, member] {
    if (screen) screen->callMember(member);
  };
  return cell;
}

// Nobody messages or calls themself, and nobody without a phone number.
void ChannelMembersViewController::setButtons(ChannelMembersCell& cell,
                                              const BXCUser& member) const {
  // When this is null no row counts as the user's own, so the message button is offered on each.
  const std::shared_ptr<BXCUser> me = BXCUser::me();
  if (me && member.userID() == me->userID()) {
    cell.hideMessageButton(true);
    cell.hideCallButton(true);
    return;
  }
  cell.hideMessageButton(false);
  cell.hideCallButton(bxk::isBlank(bxk::toQString(member.phoneNumber())));
}

void ChannelMembersViewController::selectionDidChange(BXKTableView& tableView) {
  // Read before the selection is cleared. Clearing it lets a second click on the same row count as
  // a new selection, and the check for a negative row covers a call with nothing selected.
  const int row = tableView.selectedRow();
  if (row < 0) return;
  tableView.deselectAll();
  if (row == 0) performSegue(kMembersToAddMemberSegue, this);
}

// Return on a member opens the direct message, as its message button does;
// the own row does nothing. The add row acts as a click.
bool ChannelMembersViewController::activateRow(BXKTableView& tableView, int row) {
  if (row <= 0) return false;
  auto* const cell = dynamic_cast<ChannelMembersCell*>(tableView.rowViewAtRow(row, true));
  QPushButton* const message = cell ? cell->messageButton() : nullptr;
  if (message && message->isEnabled()) message->click();
  // True even when nothing was clicked, so Return on the own row counts as handled.
  return true;
}

void ChannelMembersViewController::prepareForSegue(const StoryboardSegue& segue,
                                                   QObject* /*sender*/) {
  if (segue.identifier != kMembersToAddMemberSegue) return;
  if (auto* const addMember = qobject_cast<ChannelAddMemberViewController*>(segue.destination)) {
    addMember->channelID = channelID;
  }
}

void ChannelMembersViewController::openDirectMessage(const std::shared_ptr<BXCUser>& member) {
  const auto ims = BXCIMManager::defaultManager();
  if (!ims) return;
  // A cached direct message opens at once and nothing is created. Otherwise the callbacks finish
  // the work: success closes the panel if it is still there, while an error is only logged and
  // leaves it open.
  if (const auto cached = ims->fetchIMFromCacheByToUID(member->userID())) {
    didOpenDirectMessage(bxk::toQString(cached->IMID()));
    return;
  }
  const QPointer<ChannelMembersViewController> screen(this);
  ims->createIMWithUID(
      member->userID(),
      // The list selects the new direct message even when this panel is gone.
      [screen](std::shared_ptr<BXCIM> im) {
        if (!im) return;
        const QString IMID = bxk::toQString(im->IMID());
        if (screen) {
          screen->didOpenDirectMessage(IMID);
        } else {
          ScreenNotificationCenter::defaultCenter().post(dmDidOpenNotification(), IMID);
        }
      },
      [](const BXCError& error) {
        qWarning("Open DM failed with error %s", error.localizedDescription.c_str());
      });
}

void ChannelMembersViewController::didOpenDirectMessage(const QString& IMID) {
  // The pop comes last, as it takes this screen off the navigation stack; nothing after it touches
  // the screen.
  ScreenNotificationCenter::defaultCenter().post(dmDidOpenNotification(), IMID);
  if (BXKNavigationController* const navigation = navigationController()) {
    navigation->popViewControllerAnimated(true);
  }
}

void ChannelMembersViewController::callMember(const std::shared_ptr<BXCUser>& member) {
  BXKToastView::showToast(qtTrId("S_CALL_CALLING_TOAST"), *view(), BXKToastViewPosition::top, true,
                          kToastSeconds);
  const auto calls = BXCCallManager::defaultManager();
  if (!calls) return;
  const QPointer<ChannelMembersViewController> screen(this);
  calls->makeCallByUID(member->userID(), {}, [screen](const BXCError& /*error*/) {
    // A failure that arrives after the panel is gone has no view to show a toast in, so it is
    // dropped.
    if (!screen) return;
    auto toast = std::make_unique<BXKToastView>(qtTrId("S_CALL_FAILED_TOAST"));
    toast->setBackgroundColor(QColor(Qt::red));
    toast->showInView(*screen->view(), BXKToastViewPosition::top, true);
    toast.release()->hideAfterDelay(kToastSeconds, true);  // the view owns it now
  });
}

void ChannelMembersViewController::_closeButtonDidClick() {
  if (BXKNavigationController* const navigation = navigationController()) {
    navigation->popViewControllerAnimated(true);
  }
}
