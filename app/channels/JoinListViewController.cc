/*
 * Fills a table with the cached conversations its Kind accepts, filters them by name and runs the
 * Kind's join operation for a pressed row. base_ is the set that searches filter, while shown_
 * backs the table, so its row numbers index shown_. A press on Join travels as a notification from
 * the row to joinButtonDidClick(), which starts the join; success closes the window and announces
 * the conversation, and failure is logged. The three virtual cache readers let a subclass supply
 * other data.
 */
#include "app/channels/JoinListViewController.h"

#include <QDateTime>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <cmath>

#include "app/channels/ConversationOutcome.h"
#include "app/channels/JoinCellView.h"
#include "app/kit/Additions/DateAddition.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/Constants.h"
#include "app/kit/DialogKeys.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/sessions/SessionRowLook.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "ui_JoinListViewController.h"

namespace {

constexpr int kRowHeight = 56;
// May create public channels and private groups.
constexpr uint64_t kCreateConversationPermission = 2;

}  // namespace

// The Kind is copied, so a subclass can pass a temporary. The form has no widgets until setupUi()
// runs.
JoinListViewController::JoinListViewController(const Kind& kind)
    : kind_(kind), ui_(std::make_unique<Ui::JoinListViewController>()) {}

JoinListViewController::~JoinListViewController() {
  // The form's widget pointers are set only once the view is loaded. After that the table refers
  // to this object in two roles, and both must end before it goes.
  if (isViewLoaded()) {
    ui_->_tableView->setDataSource(nullptr);
    ui_->_tableView->setDelegate(nullptr);
  }
}

void JoinListViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  ui_->_tableView->setDataSource(this);
  ui_->_tableView->setDelegate(this);
  connect(ui_->_searchField, &QLineEdit::textChanged, this,
          &JoinListViewController::controlTextDidChange);
  connect(ui_->_newButton, &QPushButton::clicked, this, &JoinListViewController::newButtonDidClick);
  ui_->_closeButton->setIcon(root->style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  ui_->_closeButton->setAccessibleName(qtTrId("S_JOIN_LIST_CLOSE_BUTTON_TITLE"));
  connect(ui_->_closeButton, &QToolButton::clicked, this,
          &JoinListViewController::closeButtonDidClick);
  bxk::bindDialogKeys(*root, nullptr, ui_->_closeButton);
  // Return in the search field makes a new one, as the default button would.
  connect(ui_->_searchField, &QLineEdit::returnPressed, this, [this] {
    // click() also works on a hidden button, so without the visibility test Return would open the
    // form for a user who may not create conversations.
    if (ui_->_newButton->isVisible() && ui_->_newButton->isEnabled()) ui_->_newButton->click();
  });
}

void JoinListViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  base_ = candidates();
  shown_ = base_;
  // A list that refills on appearance leaves the first load to viewWillAppear(), which reads the
  // cache anew.
  if (!kind_.refillsOnAppearance) ui_->_tableView->reloadData();
  view()->setWindowTitle(qtTrId(kind_.titleKey));
  ScreenNotificationCenter& center = ScreenNotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver(
      kind_.rowClickNotification(),
      [this](const Notification& notification) { joinButtonDidClick(notification); }));
  // Closes this window for a creation announced from anywhere, not just from the form opened here.
  observers_.push_back(center.addObserver(kind_.createNotification(), [this](const Notification&) {
    conversation_outcome::closeWindowOf(*this);
  }));
}

void JoinListViewController::viewWillAppear() {
  ViewController::viewWillAppear();
  ui_->_searchField->setPlaceholderText(qtTrId(kind_.searchPlaceholderKey));
  ui_->_searchField->setAccessibleName(ui_->_searchField->placeholderText());
  ui_->_newButton->setText(bxk::literalTitle(qtTrId(kind_.newButtonKey)));
  if (!mayCreateConversations()) ui_->_newButton->hide();
  session_row_look::setCornerRadius(ui_->_tableView, largeCornerRadius());
  if (kind_.refillsOnAppearance) {
    shown_ = candidates();
    ui_->_tableView->reloadData();
  }
}

void JoinListViewController::viewDidAppear() {
  ViewController::viewDidAppear();
  QWidget* const window = view()->window();
  // Waits until the window has appeared, then pins it at the size it has, so the user can no
  // longer resize it.
  window->setFixedSize(window->size());
}

void JoinListViewController::controlTextDidChange() {
  const QString searchText = ui_->_searchField->text();
  if (searchText.isEmpty()) {
    shown_ = base_;
  } else {
    shown_.clear();
    // Filters base_ and not the rows now shown, so deleting a letter brings rows back. The order
    // of base_ is kept.
    for (const std::shared_ptr<BXCChannel>& channel : base_) {
      if (kind_.nameMatches(bxk::toQString(channel->name()), searchText)) shown_.push_back(channel);
    }
  }
  ui_->_tableView->reloadData();
}

void JoinListViewController::newButtonDidClick() {
  performSegue(QString::fromLatin1(kind_.newSegue));
}

QLineEdit* JoinListViewController::searchField() const { return ui_->_searchField; }

BXKTableView* JoinListViewController::tableView() const { return ui_->_tableView; }

QPushButton* JoinListViewController::newButton() const { return ui_->_newButton; }
QToolButton* JoinListViewController::closeButton() const { return ui_->_closeButton; }

void JoinListViewController::closeButtonDidClick() {
  if (const std::shared_ptr<WindowController> window = windowController()) window->close();
}

// The table's row numbers index shown_, so a change to shown_ has to be followed by reloadData();
// a row past the end makes at() in rowView() throw.
int JoinListViewController::numberOfRows(BXKTableView&) { return static_cast<int>(shown_.size()); }

std::unique_ptr<BXKTableRowView> JoinListViewController::rowView(BXKTableView&, int row) {
  std::unique_ptr<JoinCellView> view = kind_.makeRowView();
  const BXCChannel& channel = *shown_.at(static_cast<size_t>(row));
  view->nameLabel()->setText(bxk::shownName(channel.name()));
  view->nameLabel()->setToolTip(bxk::shownNameTip(channel));
  view->createdInfoLabel()->setText(createdLine(channel));
  view->setConversationID(bxk::toQString(channel.channelID()));
  // No line under the last row: of three rows, row 2 gives 2 + 1 == 3 and hides its line.
  view->splitLine()->setVisible(row + 1 != numberOfRows(*ui_->_tableView));
  return view;
}

int JoinListViewController::heightOfRow(BXKTableView&, int) { return kRowHeight; }

bool JoinListViewController::shouldSelectRow(BXKTableView&, int) { return false; }

bool JoinListViewController::shouldFocusRow(BXKTableView&, int) { return true; }

bool JoinListViewController::activateRow(BXKTableView& tableView, int row) {
  // Clicks the row's own button, so the keyboard takes the same path as the mouse. isVisibleTo()
  // asks whether the button is hidden within its row, even if the row itself is not on screen. The
  // result is true even when nothing could be clicked.
  auto* const cell = dynamic_cast<JoinCellView*>(tableView.rowViewAtRow(row, true));
  QPushButton* const join = cell ? cell->joinButton() : nullptr;
  if (join && join->isVisibleTo(cell) && join->isEnabled()) join->click();
  return true;
}

JoinListViewController::Channels JoinListViewController::cachedChannels() const {
  const auto manager = BXCChannelManager::defaultManager();
  // Without a manager the list is simply empty.
  return manager ? manager->fetchChannelsFromCache() : Channels();
}

std::shared_ptr<BXCUser> JoinListViewController::cachedUser(const std::string& uid) const {
  const auto manager = BXCUserManager::defaultManager();
  return manager ? manager->fetchUserFromCacheByUID(uid) : nullptr;
}

bool JoinListViewController::mayCreateConversations() const {
  const auto director = BXCDirector::defaultDirector();
  return director && director->hasPermission(kCreateConversationPermission);
}

JoinListViewController::Channels JoinListViewController::candidates() const {
  Channels kept;
  // cachedChannels() returns a temporary that lives until the loop ends, so its pointers can be
  // moved out. Each must be non-null, as the filter gets a reference.
  for (std::shared_ptr<BXCChannel>& channel : cachedChannels()) {
    if (kind_.isCandidate(*channel)) kept.push_back(std::move(channel));
  }
  return kept;
}

// Both values in one arg(), so a name holding "%2" stays as typed. Empty
// when the creator is not cached.
QString JoinListViewController::createdLine(const BXCChannel& channel) const {
  const std::shared_ptr<BXCUser> creator = cachedUser(channel.creatorUID());
  if (!creator) return QString();
  // Drops the fraction of a second: 1500000000.9 becomes 1500000000.
  const QDateTime created = bxk::dateTimeFromSeconds(std::floor(channel.createTime()));
  return qtTrId("S_SESSION_CREATED_STRING")
      .arg(bxk::shownName(creator->displayName()),
           bxk::longDateFormatter().stringFromDate(created));
}

void JoinListViewController::joinButtonDidClick(const Notification& notification) {
  const auto* const row = qobject_cast<const JoinCellView*>(notification.object.value<QObject*>());
  if (!row) return;
  // A copy, because the row may be deleted by a reload before the join finishes.
  const QString conversationID = row->conversationID();
  const auto manager = BXCChannelManager::defaultManager();
  if (!manager) {
    qWarning("no session to join %s in", qPrintable(conversationID));
    return;
  }
  // The join may finish after this list is gone; the guarded pointer is then null instead of
  // dangling.
  const QPointer<ViewController> list(this);
  // Captured by value below, which copies the string itself and not the reference.
  const QString& joinNotification = kind_.joinNotification();
  ((*manager).*kind_.join)(
      conversationID.toStdString(),
      [list, joinNotification, conversationID] {
        conversation_outcome::closeThenAnnounce(list, joinNotification, conversationID);
      },
      conversation_outcome::logFailure(kind_.joinFailureLog));
}
