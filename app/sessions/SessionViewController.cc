#include "app/sessions/SessionViewController.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <utility>

#include "app/channels/AvatarInitials.h"
#include "app/kit/Accessibility.h"
#include "app/kit/Additions/ButtonAddition.h"
#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/Animation.h"
#include "app/kit/AppLog.h"
#include "app/kit/BXKAlert.h"
#include "app/kit/BXKImage.h"
#include "app/kit/BXKNotificationCenter.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/BXKWebImageManager.h"
#include "app/kit/Constants.h"
#include "app/kit/InWindowMenu.h"
#include "app/kit/TeamNames.h"
#include "app/kit/Views/BXKButton.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/LabelTruncation.h"
#include "app/kit/WindowManager.h"
#include "app/sessions/SessionChannelCellView.h"
#include "app/sessions/SessionGroupCellView.h"
#include "app/sessions/SessionHeaderCellView.h"
#include "app/sessions/SessionIMCellView.h"
#include "app/sessions/SessionReadMarks.h"
#include "app/sessions/SessionRowViewFactory.h"
#include "app/sessions/SessionSearchCellView.h"
#include "app/sessions/SessionSections.h"
#include "app/sessions/SessionViewControllerBridge.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCIM.h"
#include "cocoa/BXCIMManager.h"
#include "cocoa/BXCTeam.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Chat/BXCMessage.h"
#include "ui_SessionViewController.h"

namespace {

constexpr int kSearchRowHeight = 28;
constexpr int kHeaderRowHeight = 63;
constexpr int kSessionRowHeight = 36;
constexpr int kIMAvatarSide = 36;
// How far the banner moves when it shows; the list's top edge moves by the
// banner's height, a line or two.
constexpr int kBannerMove = 10;
constexpr int kBannerHeight = 33;
constexpr int kBannerTwoLinesHeight = 54;
constexpr uint32_t kBannerBackground = 0xFADFBB;
constexpr uint32_t kBannerTitleColor = 0xB08237;
constexpr int kBannerFontSize = 15;
// Room the button's frame keeps at either end of its title.
constexpr int kBannerTextMargin = 8;
// Above and below the banner's lines together.
constexpr int kBannerLinesPadding = 6;

// `title` whole when it fits `room`, else up to the last place a line may
// break that leaves room for an ellipsis; a first word too long for it is cut.
QString BannerTitleCutAtWord(const QString& title, const QFontMetrics& metrics, int room) {
  if (metrics.horizontalAdvance(title) <= room) return title;
  const QString ellipsis(QChar(0x2026));
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, title);
  breaks.toEnd();
  while (breaks.toPreviousBoundary() > 0) {
    const QString shown = title.left(breaks.position()).trimmed() + ellipsis;
    if (metrics.horizontalAdvance(shown) <= room) return shown;
  }
  return metrics.elidedText(title, Qt::ElideRight, room);
}

}  // namespace

SessionViewController::SessionViewController()
    : ui_(std::make_unique<Ui::SessionViewController>()),
      sessionItem_(std::make_unique<SessionItem>()) {}

// The list goes with the view, after this object, or with a window that took
// the view; it must not call back either way.
SessionViewController::~SessionViewController() {
  unregisterFromFramework();
  // What arrived while the conversation was open stays read.
  readMarks_.markPending();
  if (isViewLoaded()) {
    ui_->_sessionOutlineView->setDataSource(nullptr);
    ui_->_sessionOutlineView->setDelegate(nullptr);
  }
}

void SessionViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  LabelTruncation::install(*ui_->_teamNameLabel);
  ui_->_sessionOutlineView->setDataSource(this);
  ui_->_sessionOutlineView->setDelegate(this);
  ui_->_sessionOutlineView->raise();
  ui_->listArea->installEventFilter(this);
  connect(ui_->_disConnectionButton, &QPushButton::clicked, this,
          &SessionViewController::_disConnectionButtonDidClick);
  ui_->_menuAddButton->addTarget([this] { _menuAddButtonDidClick(); });
  bxk::setToolTip(*ui_->_menuAddButton, qtTrId("S_TOOLTIP_ADD"));
  root->setAccessibleName(qtTrId("S_ACCESSIBLE_CONVERSATIONS"));
  ui_->_sessionOutlineView->setAccessibleName(qtTrId("S_ACCESSIBLE_CONVERSATIONS"));
}

void SessionViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  if (const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector()) {
    if (const std::shared_ptr<BXCTeam> team = director->currentTeam()) {
      ui_->_teamNameLabel->setText(bxk::shownName(team->name()));
      ui_->_teamNameLabel->setToolTip(bxk::shownNameTip(team->name()));
    }
  }
  ui_->_menuAddButton->setImage(BXKImage::named(QStringLiteral("ico_add_button")),
                                BXKControlStateNormal);
  ui_->_menuAddButton->setImage(BXKImage::named(QStringLiteral("ico_add_button_p")),
                                BXKControlStateHighlighted);
  QPalette palette = ui_->_sessionOutlineView->viewport()->palette();
  palette.setColor(QPalette::Window, sidebarBackgroundColor());
  ui_->_sessionOutlineView->viewport()->setPalette(palette);
  ui_->_sessionOutlineView->viewport()->setAutoFillBackground(true);
  ui_->_teamInfoView->setBackgroundColor(sidebarBackgroundColor());
  ui_->_teamInfoSplitLineView->setBackgroundColor(teamInfoSplitLineColor());
  observeAppNotifications();
  registerWithFramework();
  reloadSessions();
  styleBanner();
  _refreshSessionOutlineViewViaNetwork();
  if (const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector()) {
    director->addConnectionStateDelegate(bridge_);
    director_ = director;
  }
}

void SessionViewController::viewWillAppear() {
  ViewController::viewWillAppear();
  if (hasLoaded_) return;
  // Otherwise the read on its way selects it, unless a conversation is
  // chosen first.
  if (!cacheReadOnItsWay()) _selectRow(SessionItem::firstRow());
  hasLoaded_ = true;
}

void SessionViewController::observeAppNotifications() {
  ScreenNotificationCenter& center = ScreenNotificationCenter::defaultCenter();
  const auto on = [this, &center](const QString& name, auto handler) {
    observers_.push_back(center.addObserver(name, std::move(handler)));
  };
  on(dockIconDidClickNotification(), [this](const Notification&) { _dockIconDidClick(); });
  on(statusItemClickNotification(), [this](const Notification&) { _dockIconDidClick(); });
  on(appDidBecomeActiveNotification(),
     [this](const Notification&) { _applicationDidBecomeActive(); });
  on(appDidResignActiveNotification(),
     [this](const Notification&) { _applicationDidResignActive(); });
  for (const QString& name :
       {channelDidJoinNotification(), channelDidCreateNotification(), groupDidJoinNotification(),
        groupDidCreateNotification(), dmDidOpenNotification()}) {
    on(name, [this](const Notification& notification) { _channelDidJoin(notification); });
  }
  const QPointer<SessionViewController> self(this);
  BXKNotificationCenter::defaultCenter().setClickHandler([self](const QString& channelID) {
    if (self) self->didActivateNotification(channelID);
  });
}

void SessionViewController::registerWithFramework() {
  bridge_ = std::make_shared<SessionViewControllerBridge>(this);
  if (const std::shared_ptr<BXCChatManager> chat = BXCChatManager::sharedManager()) {
    chat->addNumUnreadDelegate(bridge_);
    chat->addDelegateForChannelMessage(bridge_);
    chat->addDelegateForDirectMessage(bridge_);
    chatManager_ = chat;
    readMarks_.setChatManager(chat);
  }
  if (const std::shared_ptr<BXCUserManager> users = BXCUserManager::defaultManager()) {
    users->addDelegateForPresence(bridge_);
    userManager_ = users;
  }
}

// The connection registration goes too: it would outlive the list.
void SessionViewController::unregisterFromFramework() {
  if (!bridge_) return;
  if (const std::shared_ptr<BXCChatManager> chat = chatManager_.lock()) {
    chat->removeNumUnreadDelegate(bridge_);
    chat->removeChannelMessageDelegate(bridge_);
    chat->removeDirectMessageDelegate(bridge_);
  }
  if (const std::shared_ptr<BXCUserManager> users = userManager_.lock()) {
    users->removeDelegateForPresence(bridge_);
  }
  if (const std::shared_ptr<BXCDirector> director = director_.lock()) {
    director->removeConnectionStateDelegate(bridge_);
  }
}

void SessionViewController::styleBanner() {
  QPushButton& banner = *ui_->_disConnectionButton;
  setBannerTitle(qtTrId("S_RECONNECTING_LABEL"));
  banner.setAutoFillBackground(true);
  QPalette palette = banner.palette();
  palette.setColor(QPalette::Button, bxk::colorWithHexRGB(kBannerBackground));
  palette.setColor(QPalette::Window, bxk::colorWithHexRGB(kBannerBackground));
  banner.setPalette(palette);
  QFont font = banner.font();
  font.setPointSize(kBannerFontSize);
  banner.setFont(font);
  placeListViews(false);
}

// --- Loading and selection

// Read off the GUI thread: only the newest read is shown, and a list
// destroyed meanwhile hears nothing.
void SessionViewController::loadSessionsFromCache() {
  const uint64_t load = ++loads_;
  BXCConversationListReader::readInBackground(
      [self = QPointer(this), load](Contents contents) {
        if (!self || load != self->loads_) return;
        self->shownLoad_ = load;
        self->showContents(std::move(contents));
        self->selectAfterLoad();
      },
      TeamNames::membersRead());
}

void SessionViewController::showContents(Contents contents) {
  listed_ = SessionSections::of(contents);
  starreds_ = listed_.starreds;
  channels_ = listed_.channels;
  IMs_ = listed_.IMs;
  groups_ = listed_.groups;
  // The rows' marks follow once the names are compared, off this thread.
  TeamNames::setFromCache(std::move(contents), [self = QPointer(this)] {
    if (self) self->redrawNames();
  });
  showListed();
}

void SessionViewController::showListed() {
  sessionItem_ = std::make_unique<SessionItem>(listed_.starreds, listed_.channels, listed_.IMs,
                                               listed_.groups);
  sessionItem_->filter(searchText_);
  rebuildItems();
  // The search row stays as it is: the user may be typing in it.
  if (isViewLoaded()) ui_->_sessionOutlineView->reloadRowsFrom(1);
}

// A conversation chosen while the read was on its way stays chosen: the rows
// follow it, and neither the chat pane nor its draft hear of the read.
void SessionViewController::selectAfterLoad() {
  const std::optional<uint64_t> reselect = std::exchange(reselectOwed_, std::nullopt);
  const std::optional<WantedRow> wanted = std::exchange(wanted_, std::nullopt);
  const int wantedRow = wanted ? _rowIndexByChannelID(wanted->channelID) : -1;
  if (wanted && wanted->choice == choices_ && wantedRow >= 0) {
    landOn(wantedRow);
    if (isViewLoaded()) ui_->_sessionOutlineView->scrollRowToVisible(wantedRow);
  } else if (reselect && *reselect == choices_) {
    showReloaded();
  } else {
    followChosen();
  }
}

void SessionViewController::followChosen() {
  if (!isViewLoaded()) return;
  const QScopedValueRollback following(following_, true);
  const int row = selectedChannel_ ? _rowIndexByChannelID(selectedChannel_->id) : -1;
  if (row < 0) return ui_->_sessionOutlineView->deselectAll();
  _selectRow(row);
}

void SessionViewController::rebuildItems() {
  items_.clear();
  for (const SessionItem::Item& root : sessionItem_->childrenForItem(std::nullopt)) {
    items_.push_back(root);
    for (const SessionItem::Item& child : sessionItem_->childrenForItem(root)) {
      items_.push_back(child);
    }
  }
}

void SessionViewController::reloadSessions() {
  // The list shows every conversation again, and the search row says so.
  searchText_.clear();
  if (BXKSearchField* const field = shownSearchField()) field->setStringValue(searchText_);
  refreshSessions();
}

void SessionViewController::refreshSessions() {
  reselectOwed_ = choices_;
  loadSessionsFromCache();
}

void SessionViewController::showReloaded() {
  int row = SessionItem::firstRow();
  // A remembered conversation that left the list (left on the server) hands
  // the selection to the first one: the table keeps its row number, so the
  // list would show another conversation than the chat pane.
  // One the search hides stays chosen, with no row selected.
  if (selectedChannel_ && !selectedChannel_->id.isEmpty()) {
    const QString& id = selectedChannel_->id;
    if (!_isNewChannel(id) || !_isNewIM(id)) row = sessionItem_->rowForChannelID(id);
  }
  landOn(row);
}

// The pane announced the conversation shown when it was chosen: a read that
// lands on it again only moves the rows there. Another one is told as chosen.
void SessionViewController::landOn(int row) {
  const bool shown =
      row >= 0 && selectedChannel_ && sessionItem_->channelForRow(row).id == selectedChannel_->id;
  if (shown) return followChosen();
  _selectRow(row);
}

// Every row but the search row, which may hold the typing.
void SessionViewController::redrawNames() {
  if (!isViewLoaded()) return;
  BXKTableView& rows = *ui_->_sessionOutlineView;
  if (rows.numberOfRows() > 1) rows.reloadRows(1, rows.numberOfRows() - 1);
}

void SessionViewController::_refreshSessionOutlineViewViaNetwork(std::function<void()> completion) {
  const std::shared_ptr<BXCIMManager> IMManager = BXCIMManager::defaultManager();
  if (!IMManager) return;
  const QPointer<SessionViewController> self(this);
  IMManager->listIM(
      [self, completion](SessionItem::IMs IMs) {
        if (!self) return;
        self->IMs_ = std::move(IMs);
        const std::shared_ptr<BXCChannelManager> channelManager =
            BXCChannelManager::defaultManager();
        if (!channelManager) return;
        channelManager->listAllChannels(
            [self, completion](const SessionItem::Channels&) {
              if (!self) return;
              self->refreshSessions();
              if (completion) completion();
            },
            [self](const BXCError& error) {
              if (self) BXKAlert::alertError(error);
            });
      },
      [self](const BXCError& error) {
        if (self) BXKAlert::alertError(error);
      });
}

void SessionViewController::_selectRow(int row) {
  if (row < 0 || !isViewLoaded()) return;
  ui_->_sessionOutlineView->deselectAll();
  ui_->_sessionOutlineView->selectRow(row);
}

int SessionViewController::_rowIndexByChannelID(const QString& channelID) const {
  return sessionItem_->rowForChannelID(channelID);
}

void SessionViewController::selectChannel(BXCChannelType channelType, const QString& channelID) {
  markChannelAsRead(channelType, channelID);
  const int row = _rowIndexByChannelID(channelID);
  if (row >= 0 || !cacheReadOnItsWay()) return _selectRow(row);
  // Not listed yet: chosen now all the same, its row follows with the read.
  choose(ConversationRef{channelType, channelID});
}

// A row the list may not show yet is selected now, or once the read on its
// way lists it, unless another conversation is chosen first.
void SessionViewController::selectListed(const QString& channelID) {
  const int row = _rowIndexByChannelID(channelID);
  if (row < 0 && cacheReadOnItsWay()) {
    wanted_ = WantedRow{channelID, ++choices_};
    return;
  }
  selectAndShow(row);
}

void SessionViewController::selectAndShow(int row) {
  _selectRow(row);
  if (isViewLoaded()) ui_->_sessionOutlineView->scrollRowToVisible(row);
}

void SessionViewController::markChannelAsRead(BXCChannelType channelType,
                                              const QString& channelID) {
  SessionReadMarks::markNow(channelType, channelID);
}

void SessionViewController::selectConversation(const ConversationRef& conversation) {
  if (!selectedChannel_ || selectedChannel_->id != conversation.id) readMarks_.markPending();
  selectedChannel_ = conversation;
}

int SessionViewController::numberOfRows(BXKTableView&) { return static_cast<int>(items_.size()); }

int SessionViewController::heightOfRow(BXKTableView&, int row) {
  const SessionItem::Item& item = items_.at(static_cast<size_t>(row));
  if (sessionItem_->isSearchItem(item)) return kSearchRowHeight;
  if (sessionItem_->containsTitleItem(item)) return kHeaderRowHeight;
  return kSessionRowHeight;
}

bool SessionViewController::shouldSelectRow(BXKTableView&, int row) {
  if (row < 0 || row >= static_cast<int>(items_.size())) return false;
  return !sessionItem_->containsTitleItem(items_[static_cast<size_t>(row)]);
}

void SessionViewController::selectionDidChange(BXKTableView& tableView) {
  const int row = tableView.selectedRow();
  if (row < 0) return;
  tableView.viewport()->update(tableView.rectOfRow(row));
  if (!following_) choose(sessionItem_->channelForRow(row));
}

void SessionViewController::choose(const ConversationRef& selected) {
  ++choices_;
  selectConversation(selected);
  markChannelAsRead(selected.type, selected.id);
  if (SessionViewControllerDelegate* const listener = delegate()) {
    listener->didSelectChannelWithType(*this, selected.type, selected.id);
  }
}

std::unique_ptr<BXKTableRowView> SessionViewController::rowView(BXKTableView& table, int row) {
  if (row < 0 || row >= static_cast<int>(items_.size())) return nullptr;
  const SessionItem::Item& item = items_[static_cast<size_t>(row)];
  const SessionItem& model = *sessionItem_;
  if (model.isSearchItem(item)) {
    auto view = SessionRowViewFactory::rowView(table, QStringLiteral("SessionSearchView"));
    if (BXKSearchField* const field = dynamic_cast<SessionSearchCellView&>(*view).searchField()) {
      if (field->stringValue() != searchText_) field->setStringValue(searchText_);
      field->setDelegate(this);
      field->searchTextField().setAccessibleName(qtTrId("S_SESSION_SEARCH_PLACEHOLDER"));
      view->setAccessibleName(qtTrId("S_SESSION_SEARCH_PLACEHOLDER"));
    }
    return view;
  }
  if (model.containsTitleItem(item)) {
    auto view = SessionRowViewFactory::rowView(table, kSessionHeaderCellIdentifier);
    dynamic_cast<SessionHeaderCellView&>(*view).titleLabel()->setText(std::get<QString>(item));
    return view;
  }
  if (model.containsChannelItem(item)) {
    const auto& channel = std::get<std::shared_ptr<BXCChannel>>(item);
    auto view = SessionRowViewFactory::rowView(table, kSessionChannelCellViewIdentifier);
    auto& cell = dynamic_cast<SessionChannelCellView&>(*view);
    cell.sessionNameLabel()->setText(QStringLiteral("#") + bxk::shownName(channel->name()));
    cell.sessionNameLabel()->setToolTip(bxk::shownNameTip(*channel));
    cell.setNumUnread(model.numUnreadForItem(item));
    cell.setNumAllUnread(model.numAllUnreadForItem(item));
    cell.setSessionID(bxk::toQString(channel->channelID()));
    return view;
  }
  if (model.containsIMItem(item)) {
    auto view = SessionRowViewFactory::rowView(table, kSessionIMCellViewIdentifier);
    fillIMRow(*view, std::get<std::shared_ptr<BXCIM>>(item));
    return view;
  }
  if (model.containsGroupItem(item)) {
    const auto& group = std::get<std::shared_ptr<BXCChannel>>(item);
    auto view = SessionRowViewFactory::rowView(table, kSessionGroupCellViewIdentifier);
    auto& cell = dynamic_cast<SessionGroupCellView&>(*view);
    cell.nameLabel()->setText(bxk::shownName(group->name()));
    cell.nameLabel()->setToolTip(bxk::shownNameTip(*group));
    cell.setNumUnread(model.numUnreadForItem(item));
    cell.setNumAllUnread(model.numAllUnreadForItem(item));
    cell.setSessionID(bxk::toQString(group->channelID()));
    const QPointer<SessionViewController> self(this);
    cell.setCloseSession([self](const QString& id, BXCChannelType) {
      if (self) self->closeGroupSession(id);
    });
    return view;
  }
  return nullptr;
}

void SessionViewController::fillIMRow(BXKTableRowView& view, const std::shared_ptr<BXCIM>& IM) {
  auto& cell = dynamic_cast<SessionIMCellView&>(view);
  const SessionItem::Item item(IM);
  const QString IMID = bxk::toQString(IM->IMID());
  if (const std::shared_ptr<BXCUser> user = IM->user()) {
    cell.nameLabel()->setText(bxk::shownName(user->displayName()));
    cell.nameLabel()->setToolTip(bxk::shownNameTip(*user));
    // Until the picture comes, and for good without one.
    if (cell.avatarImageView()) {
      cell.avatarImageView()->setPixmap(
          AvatarInitials::picture(*user, QSize(kIMAvatarSide, kIMAvatarSide), kAvatarScale));
    }
  }
  cell.setSessionID(IMID);
  const std::optional<QUrl> avatar =
      sessionItem_->avatarURLForIMItem(item, kIMAvatarSide, kIMAvatarSide, kAvatarScale);
  if (avatar) {
    const QPointer<SessionIMCellView> row(&cell);
    BXKWebImageManager::sharedManager().downloadImageWithURL(
        *avatar, QSizeF(kIMAvatarSide * kAvatarScale, kIMAvatarSide * kAvatarScale).toSize(),
        [row, IMID](const QImage& image) {
          // The table may have dropped or refilled the row meanwhile.
          if (!row || row->sessionID() != IMID || !row->avatarImageView()) return;
          row->avatarImageView()->setPixmap(QPixmap::fromImage(image));
        });
  }
  cell.setNumUnread(sessionItem_->numUnreadForItem(item));
  cell.setStatus(sessionItem_->statusForIMItem(item));
  const QPointer<SessionViewController> self(this);
  cell.setCloseSession([self](const QString& id, BXCChannelType) {
    if (self) self->closeIMSession(id);
  });
}

// --- Search

// At once, in the key's own turn: a read landing after it narrows by the
// same text, and the field is never written back with an older one.
void SessionViewController::controlTextDidChange(QLineEdit& field) {
  searchText_ = field.text();
  showListed();
  followChosen();
}

BXKSearchField* SessionViewController::shownSearchField() const {
  if (!isViewLoaded()) return nullptr;
  auto* const row =
      dynamic_cast<SessionSearchCellView*>(ui_->_sessionOutlineView->rowViewAtRow(0, false));
  return row ? row->searchField() : nullptr;
}

// --- Framework events

void SessionViewController::numUnreadDidChangedInChannel(const QString& channelID) {
  const int row = sessionItem_->rowForChannelID(channelID);
  if (row < 0 || !isViewLoaded()) return;
  auto* const cell =
      dynamic_cast<SessionCellProtocol*>(ui_->_sessionOutlineView->rowViewAtRow(row, true));
  const std::shared_ptr<BXCChatManager> chat = BXCChatManager::sharedManager();
  if (!cell || !chat) return;
  qCInfo(appLog, "Set num unread from sessionVC for row %d", row);
  const std::string id = channelID.toStdString();
  cell->setNumUnread(chat->numUnreadInChannelFromCache(id));
  cell->setNumAllUnread(chat->numAllUnreadInChannelFromCache(id));
}

void SessionViewController::didReceiveDirectMessage(const BXCMessage& message) {
  const QString channelID = bxk::toQString(message.channelID());
  if (selectedChannel_ && selectedChannel_->id == channelID && APPIsVisible_) {
    readMarks_.markSoon(*selectedChannel_, message.createdAt());
    if (const std::shared_ptr<BXCChatManager> chat = BXCChatManager::sharedManager()) {
      qCInfo(appLog, "Numunread : %llu", static_cast<unsigned long long>(chat->numUnread()));
      // What other conversations still hold stays on the badge.
      BXKUtils::setDockNumUnread(chat->numUnread());
    }
  }
  if (!_isNewIM(bxk::toQString(message.IMID()))) return;
  const std::shared_ptr<BXCIMManager> IMManager = BXCIMManager::defaultManager();
  if (!IMManager) return;
  const QPointer<SessionViewController> self(this);
  IMManager->createIMWithUID(message.uid(),
                             [self](const std::shared_ptr<BXCIM>&) {
                               if (self) self->_refreshSessionOutlineViewViaNetwork();
                             },
                             {});
}

void SessionViewController::didReceiveChannelMessage(const BXCMessage& message) {
  if (selectedChannel_ && selectedChannel_->id == bxk::toQString(message.channelID())) {
    readMarks_.markSoon(*selectedChannel_, message.createdAt());
  }
  if (_isNewChannel(bxk::toQString(message.fromID()))) _refreshSessionOutlineViewViaNetwork();
}

bool SessionViewController::_isNewChannel(const QString& channelID) const {
  if (channelID == QStringLiteral("sysadmin")) return false;
  const std::string id = channelID.toStdString();
  const auto matches = [&id](const std::shared_ptr<BXCChannel>& channel) {
    return channel->channelID() == id;
  };
  if (std::any_of(channels_.begin(), channels_.end(), matches)) return false;
  if (std::any_of(groups_.begin(), groups_.end(), matches)) return false;
  return std::none_of(starreds_.begin(), starreds_.end(), [&](const SessionItem::Item& item) {
    const auto* channel = std::get_if<std::shared_ptr<BXCChannel>>(&item);
    return channel && matches(*channel);
  });
}

bool SessionViewController::_isNewIM(const QString& IMID) const {
  if (bxk::isBlank(IMID)) return false;
  const std::string id = IMID.toStdString();
  const auto matches = [&id](const std::shared_ptr<BXCIM>& IM) { return IM->IMID() == id; };
  if (std::any_of(IMs_.begin(), IMs_.end(), matches)) return false;
  return std::none_of(starreds_.begin(), starreds_.end(), [&](const SessionItem::Item& item) {
    const auto* IM = std::get_if<std::shared_ptr<BXCIM>>(&item);
    return IM && matches(*IM);
  });
}

void SessionViewController::userStatusChanged(const BXCUser& user, BXCStatusType status) {
  sessionItem_->setStatusOfUser(bxk::toQString(user.userID()), status);
  const int row = sessionItem_->rowForUserIDInIM(bxk::toQString(user.userID()));
  if (row < 0 || !isViewLoaded()) return;
  if (auto* const cell =
          dynamic_cast<SessionIMCellView*>(ui_->_sessionOutlineView->rowViewAtRow(row, true))) {
    cell->setStatus(status);
  }
}

void SessionViewController::connectionStateDidChanged(BXCConnectionState state) {
  qCInfo(appLog, "======================ConnectionState:%llu",
         static_cast<unsigned long long>(state));
  handleConnectToXMPPStateChange(state);
}

// --- Connection banner

void SessionViewController::handleConnectToXMPPStateChange(BXCConnectionState state) {
  if (!isViewLoaded()) return;
  QPushButton& banner = *ui_->_disConnectionButton;
  if (state == BXCConnectionStateConnecting) setBannerTitle(qtTrId("S_RECONNECTING_LABEL"));
  if (state == BXCConnectionStateDisconnected) {
    const bool replaced = std::exchange(replaced_, false);
    setBannerTitle(qtTrId(replaced ? "S_SIGNED_IN_ELSEWHERE_LABEL" : "S_DISCONNECTED_LABEL"),
                   qtTrId(replaced ? "S_SIGNED_IN_ELSEWHERE_ACTION" : "S_DISCONNECTED_ACTION"));
  }
  bxk::setTextColor(banner, bxk::colorWithHexRGB(kBannerTitleColor));
  const bool banner_state =
      state == BXCConnectionStateConnecting || state == BXCConnectionStateDisconnected;
  const bool shows = banner_state && connectionState_ == BXCConnectionStateConnected;
  const bool hides =
      state == BXCConnectionStateConnected && connectionState_ != BXCConnectionStateConnected;
  connectionState_ = state;
  if ((shows && !bannerShown_) || (hides && bannerShown_)) {
    bannerShown_ = shows;
    // A hidden list has nothing to animate.
    placeListViews(view()->isVisible());
  }
}

void SessionViewController::setBannerTitle(const QString& title, const QString& action) {
  const bool linesChange = action.isEmpty() != bannerAction_.isEmpty();
  bannerTitle_ = title;
  bannerAction_ = action;
  QPushButton& banner = *ui_->_disConnectionButton;
  banner.setToolTip(action.isEmpty() ? title : title + QLatin1Char('\n') + action);
  banner.setAccessibleName(title);
  banner.setAccessibleDescription(action);
  if (linesChange) placeListViews(false);
  fitBannerTitle();
}

int SessionViewController::bannerHeight() const {
  // At least what its lines take in the banner's font, which the desktop's
  // font settings may make larger.
  const int lines = bannerAction_.isEmpty() ? 1 : 2;
  const QFontMetrics metrics = ui_->_disConnectionButton->fontMetrics();
  const int needed = lines * metrics.lineSpacing() + kBannerLinesPadding;
  return std::max(needed, bannerAction_.isEmpty() ? kBannerHeight : kBannerTwoLinesHeight);
}

void SessionViewController::fitBannerTitle() {
  QPushButton& banner = *ui_->_disConnectionButton;
  const int room = ui_->listArea->width() - 2 * kBannerTextMargin;
  QString text = BannerTitleCutAtWord(bannerTitle_, banner.fontMetrics(), room);
  if (!bannerAction_.isEmpty()) {
    text += QLatin1Char('\n') + BannerTitleCutAtWord(bannerAction_, banner.fontMetrics(), room);
  }
  banner.setText(bxk::literalTitle(text));
}

void SessionViewController::placeListViews(bool animated) {
  fitBannerTitle();
  const QRect area = ui_->listArea->rect();
  const int listTop = bannerShown_ ? bannerHeight() : 0;
  Animation::moveView(*ui_->_sessionOutlineView,
                      QRect(0, listTop, area.width(), area.height() - listTop), animated);
  QPushButton& banner = *ui_->_disConnectionButton;
  const QPropertyAnimation* const slide = Animation::moveView(
      banner, QRect(0, bannerShown_ ? 0 : -kBannerMove, area.width(), bannerHeight()), animated);
  // Out of view is not enough: hidden, the banner leaves the keyboard's
  // order and what assistive technology reads.
  if (bannerShown_ || !slide) {
    banner.setVisible(bannerShown_);
    return;
  }
  connect(slide, &QAbstractAnimation::finished, &banner, [this, &banner] {
    if (!bannerShown_) banner.hide();
  });
}

bool SessionViewController::eventFilter(QObject* watched, QEvent* event) {
  if (ui_->listArea && watched == ui_->listArea && event->type() == QEvent::Resize) {
    placeListViews(false);
  }
  return ViewController::eventFilter(watched, event);
}

void SessionViewController::_disConnectionButtonDidClick() {
  if (connectionState_ != BXCConnectionStateDisconnected) return;
  handleConnectToXMPPStateChange(BXCConnectionStateConnecting);
  const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
  if (!director) {
    handleConnectToXMPPStateChange(BXCConnectionStateDisconnected);
    return;
  }
  const QPointer<SessionViewController> self(this);
  director->reconnect(
      [self] {
        if (self) self->handleConnectToXMPPStateChange(BXCConnectionStateConnected);
      },
      [self](const BXCError&) {
        if (self) self->handleConnectToXMPPStateChange(BXCConnectionStateDisconnected);
      });
}

// --- App events

void SessionViewController::_dockIconDidClick() {
  const int row = sessionItem_->firstUnreadRow();
  if (row < 0) return;
  _selectRow(row);
  if (isViewLoaded()) ui_->_sessionOutlineView->scrollRowToVisible(row);
}

void SessionViewController::_applicationDidBecomeActive() {
  const int row = isViewLoaded() ? ui_->_sessionOutlineView->selectedRow() : -1;
  // A conversation chosen before the rows came in has no row yet.
  const ConversationRef selected = cacheReadOnItsWay() && selectedChannel_
                                       ? *selectedChannel_
                                       : sessionItem_->channelForRow(row);
  selectConversation(selected);
  if (selected.type == BXCChannelTypeNone) return;
  markChannelAsRead(selected.type, selected.id);
  APPIsVisible_ = true;
}

void SessionViewController::_applicationDidResignActive() { APPIsVisible_ = false; }

void SessionViewController::_channelDidJoin(const Notification& notification) {
  reloadSessions();
  if (notification.object.typeId() == QMetaType::QString) {
    selectListed(notification.object.toString());
  }
}

void SessionViewController::didActivateNotification(const QString& channelID) {
  WindowManager::sharedManager().bringToFront();
  selectListed(channelID);
  BXKNotificationCenter::defaultCenter().removeAllDelivered();
}

// --- Add menu

void SessionViewController::_menuAddButtonDidClick() {
  BXKButton& button = *ui_->_menuAddButton;
  InWindowMenu::open(addMenu(), button, button.rect());
}

std::unique_ptr<QMenu> SessionViewController::addMenu() {
  auto menu = std::make_unique<QMenu>(isViewLoaded() ? view() : nullptr);
  // A screen reader names the menu as it opens, as the button that opens it.
  menu->setWindowTitle(qtTrId("S_TOOLTIP_ADD"));
  const QPointer<SessionViewController> self(this);
  const auto item = [&menu, self](const char* key, void (SessionViewController::*action)()) {
    menu->addAction(bxk::literalTitle(qtTrId(key)), [self, action] {
      if (self) (self.data()->*action)();
    });
  };
  item("S_SESSION_ADD_CHAT_MENU_TITLE", &SessionViewController::_addChatItemDidClick);
  item("S_SESSION_JOIN_CHANNEL_MENU_TITLE", &SessionViewController::_joinChannelItemDidClick);
  item("S_SESSION_CREATE_GROUP_MENU_TITLE", &SessionViewController::_joinGroupItemDidClick);
  return menu;
}

void SessionViewController::_addChatItemDidClick() {
  performSegue(QStringLiteral("session2opendm"));
}

void SessionViewController::_joinChannelItemDidClick() {
  performSegue(QStringLiteral("session2joinchannel"));
}

void SessionViewController::_joinGroupItemDidClick() {
  performSegue(QStringLiteral("session2joingroup"));
}

// --- Closing, leaving and starring

void SessionViewController::closeIMSession(const QString& IMID) {
  const std::shared_ptr<BXCIMManager> IMManager = BXCIMManager::defaultManager();
  if (!IMManager) return;
  const QPointer<SessionViewController> self(this);
  IMManager->closeIMWithIMID(IMID.toStdString(),
                             [self] {
                               if (self) self->afterClose(self->IMs_.size());
                             },
                             {});
}

void SessionViewController::closeGroupSession(const QString& groupID) {
  const std::shared_ptr<BXCChannelManager> channelManager = BXCChannelManager::defaultManager();
  if (!channelManager) return;
  const QPointer<SessionViewController> self(this);
  channelManager->disableGroupByGroupID(groupID.toStdString(),
                                        [self] {
                                          if (self) self->afterClose(self->groups_.size());
                                        },
                                        {});
}

// Closing the last of a section first selects the title row, so that the
// reload falls back to the first conversation.
void SessionViewController::afterClose(size_t sectionSize) {
  if (sectionSize <= 1) _selectRow(1);
  reloadSessions();
}

void SessionViewController::didLeaveChannel(ChatViewController&, const QString& channelID) {
  const std::shared_ptr<BXCChannelManager> channelManager = BXCChannelManager::defaultManager();
  if (!channelManager) return;
  const QPointer<SessionViewController> self(this);
  channelManager->leaveChannelByChannelID(channelID.toStdString(),
                                          [self] {
                                            if (self) self->reloadSessions();
                                          },
                                          {});
}

void SessionViewController::didStar(ChatViewController&, bool, BXCChannelType channelType,
                                    const QString& channelID) {
  selectConversation(ConversationRef{channelType, channelID});
  reloadSessions();
}

BXKTableView& SessionViewController::sessionOutlineView() const {
  return *ui_->_sessionOutlineView;
}

QPushButton& SessionViewController::disConnectionButton() const {
  return *ui_->_disConnectionButton;
}

BXKButton& SessionViewController::menuAddButton() const { return *ui_->_menuAddButton; }

QLabel& SessionViewController::teamNameLabel() const { return *ui_->_teamNameLabel; }
