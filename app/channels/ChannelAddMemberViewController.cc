/*
 * Shows the team members who can still be invited to a channel and sends the invitations. A
 * background read delivers the channel and the team; showOutside keeps the active users who are
 * not members, and the table draws its rows from _usersDataSource. Typing rebuilds that list from
 * the full _usersNotInChannel. An invite click arrives as a notification, and a successful
 * invitation starts a new read. Callbacks hold guarded pointers, since they may come after the
 * screen has closed.
 */
#include "app/channels/ChannelAddMemberViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#include "app/channels/ChannelAddMemberCell.h"
#include "app/channels/MemberAvatar.h"
#include "app/channels/RoundedCorners.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/Constants.h"
#include "app/kit/DialogKeys.h"
#include "app/kit/TeamNames.h"
#include "app/kit/ViewController/WindowController.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCConversationListReader.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "ui_ChannelAddMemberViewController.h"

namespace {

constexpr int kAddMemberRowHeight = 44;
constexpr BXCSize kAvatarSize{25, 25};
constexpr uint64_t kActiveState = 1;

// Finds the text anywhere in either name, ignoring case: "an" matches a user shown as "Dana" as
// well as one named "andy".
bool matches(const BXCUser& user, const QString& search) {
  return bxk::toQString(user.displayName()).contains(search, Qt::CaseInsensitive) ||
         bxk::toQString(user.name()).contains(search, Qt::CaseInsensitive);
}

}  // namespace

ChannelAddMemberViewController::ChannelAddMemberViewController()
    : ui_(std::make_unique<Ui::ChannelAddMemberViewController>()) {}

// The view outlives this object until the base deletes it; its table must not
// call back into a half-destroyed screen.
ChannelAddMemberViewController::~ChannelAddMemberViewController() {
  // Before the view is loaded the form's pointers are not set, so the table must not be touched.
  if (isViewLoaded()) ui_->_membersTableView->setDataSource(nullptr);
}

void ChannelAddMemberViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  ui_->_membersTableView->setDataSource(this);
  connect(ui_->_searchField, &QLineEdit::textChanged, this,
          &ChannelAddMemberViewController::controlTextDidChange);
  connect(ui_->_cancelButton, &QPushButton::clicked, this,
          &ChannelAddMemberViewController::_cancelButtonDidClick);
  bxk::bindDialogKeys(*root, nullptr, ui_->_cancelButton);
}

void ChannelAddMemberViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  view()->setWindowTitle(qtTrId("S_CHANNEL_ADD_MEMBER"));
  _setupDataSource();
  // The guarded pointer becomes null when the table is deleted, so a late name change does
  // nothing.
  TeamNames::onChange(this, [rows = QPointer(ui_->_membersTableView)] {
    if (rows) rows->reloadData();
  });
  const QPointer<ChannelAddMemberViewController> screen(this);
  inviteObserver_ = ScreenNotificationCenter::defaultCenter().addObserver(
      channelInviteButtonDidClickNotification(), [screen](const Notification& notification) {
        if (screen) screen->_inviteButtonDidClick(notification);
      });
}

void ChannelAddMemberViewController::viewWillAppear() {
  ViewController::viewWillAppear();
  _setupApperance();
}

void ChannelAddMemberViewController::_setupApperance() {
  ui_->_searchField->setPlaceholderText(qtTrId("S_SESSION_SEARCH_USER_PLACEHOLDER"));
  ui_->_searchField->setAccessibleName(ui_->_searchField->placeholderText());
  ui_->_cancelButton->setText(bxk::literalTitle(qtTrId("S_BUTTON_TITLE_CANCEL")));
  RoundedCorners::apply(*ui_->_membersTableView, largeCornerRadius());
  // The sheet's own frame: inside its window, view()->window() is that window.
  const auto sheet = windowController();
  // Without a window controller there is no frame to fix. Otherwise the current size becomes both
  // minimum and maximum, and the user cannot resize the sheet.
  if (QWidget* const window = sheet ? sheet->window() : nullptr) {
    window->setFixedSize(window->size());
  }
}

// Read off the GUI thread: the team may hold thousands. Only the newest
// read is shown.
void ChannelAddMemberViewController::_setupDataSource() {
  // Numbers each read so that late answers can be told apart. If read 1 lands after read 2 was
  // started, 1 differs from reads_ and its contents are dropped, whichever order they finish in.
  const uint64_t read = ++reads_;
  BXCConversationListReader::readChannelInBackground(
      channelID.toStdString(), true,
      [screen = QPointer(this), read](BXCConversationListReader::ChannelContents contents) {
        if (!screen || read != screen->reads_) return;
        // Recorded before the contents are looked at, so a read that brought no channel also
        // counts as landed for readOnItsWay.
        screen->shownRead_ = read;
        screen->showOutside(std::move(contents));
      });
}

void ChannelAddMemberViewController::showOutside(
    BXCConversationListReader::ChannelContents contents) {
  // Without a channel the members are unknown, so the title and the list stay as they were.
  if (!contents.channel) return;
  // What was typed before the first read narrows it.
  const bool first = !_channel;
  _channel = std::move(contents.channel);
  const QString title =
      qtTrId(_channel->isPublicChannel() ? "S_CHANNEL_ADD_MEMBER" : "S_GROUP_ADD_MEMBER");
  view()->setWindowTitle(title);
  if (const auto sheet = windowController()) sheet->window()->setWindowTitle(title);
  // Collected in a set so that each team user needs one lookup instead of a walk through all the
  // members, which matters for large teams.
  std::set<std::string> memberIDs;
  for (const auto& member : _channel->members()) memberIDs.insert(member->userID());
  Users outside;
  for (auto& user : contents.team) {
    if (user->state() == kActiveState && !memberIDs.contains(user->userID())) {
      outside.push_back(std::move(user));
    }
  }
  // Copies the pointers, not the users: both lists share the same objects. This one is the full
  // list that later searches start from.
  _usersNotInChannel = outside;
  _usersDataSource = std::move(outside);
  if (first) return controlTextDidChange();
  ui_->_membersTableView->reloadData();
}

int ChannelAddMemberViewController::numberOfRows(BXKTableView& /*tableView*/) {
  return static_cast<int>(_usersDataSource.size());
}

int ChannelAddMemberViewController::heightOfRow(BXKTableView& /*tableView*/, int /*row*/) {
  return kAddMemberRowHeight;
}

std::unique_ptr<BXKTableRowView> ChannelAddMemberViewController::rowView(
    BXKTableView& /*tableView*/, int row) {
  // The row is an index into the list as shown now, so every change of _usersDataSource has to be
  // followed by reloadData. An index past the end throws.
  const BXCUser& user = *_usersDataSource.at(static_cast<size_t>(row));
  auto cell = std::make_unique<ChannelAddMemberCell>();
  cell->setObjectName(kAddMemberCellIdentifier);
  // The invite handler learns whom to invite from this field alone.
  cell->userID = bxk::toQString(user.userID());
  cell->nameLabel()->setText(bxk::shownName(user.displayName()));
  cell->nameLabel()->setToolTip(bxk::shownNameTip(user));
  cell->usernameLabel()->setText(QStringLiteral("@") + bxk::shownName(user.name()));
  MemberAvatar::load(user, kAvatarSize, kAvatarScale, cell->avatarImageView());
  return cell;
}

// Always starts from the full list, not from the last result, so shortening "dan" to "da" brings
// back users that the longer text had removed.
void ChannelAddMemberViewController::controlTextDidChange() {
  const QString search = ui_->_searchField->text();
  if (search.isEmpty()) {
    _usersDataSource = _usersNotInChannel;
  } else {
    _usersDataSource.clear();
    std::copy_if(_usersNotInChannel.begin(), _usersNotInChannel.end(),
                 std::back_inserter(_usersDataSource),
                 [&search](const auto& user) { return matches(*user, search); });
  }
  ui_->_membersTableView->reloadData();
}

void ChannelAddMemberViewController::_inviteButtonDidClick(const Notification& notification) {
  // Null if the notification carries something other than such a row; then nothing is sent.
  const auto* const cell =
      qobject_cast<ChannelAddMemberCell*>(notification.object.value<QObject*>());
  const auto channels = BXCChannelManager::defaultManager();
  if (!cell || !channels) return;
  const QPointer<ChannelAddMemberViewController> screen(this);
  channels->inviteUserByUID(
      cell->userID.toStdString(), channelID.toStdString(),
      [screen] {
        // Reads the channel again instead of removing the row by hand, so the list follows the
        // membership as read. After a failure the list is left unchanged and only a warning is
        // logged.
        if (screen) screen->_setupDataSource();
      },
      [](const BXCError& error) {
        qWarning("Invite user to channel failed with error %s", error.localizedDescription.c_str());
      });
}

void ChannelAddMemberViewController::_cancelButtonDidClick() {
  if (const auto window = windowController()) window->close();
}
