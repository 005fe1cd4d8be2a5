/*
 * Drives the conversation pane: header, message rows, composer, side panel, upload sheet and
 * popups. resetData opens a conversation once viewDidLoad has run; it goes through reloadData,
 * which stores the ID and type, sets at most one of channel_ and IM_, and fills the header and
 * rows from the cache. The other handlers work on that shared state. Incoming messages are matched
 * against it and appended to the rows, while typed text leaves through doCommandBySelector and
 * sendMessage. Answers that come later hold a guarded pointer, and those that belong to one
 * conversation carry its ID.
 */
#include "app/chat/ChatViewController.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QLayout>
#include <QPushButton>
#include <QShortcut>
#include <QWindowStateChangeEvent>
#include <QtGlobal>
#include <algorithm>
#include <utility>

#include "app/capture/SnipManager.h"
#include "app/channels/ChannelMembersViewController.h"
#include "app/channels/ChannelSettingViewController.h"
#include "app/chat/BXKChatData.h"
#include "app/chat/ChatBarsLook.h"
#include "app/chat/ChatRows.h"
#include "app/chat/ChatRowsTable.h"
#include "app/chat/ChatUploadProgress.h"
#include "app/chat/ChatUploader.h"
#include "app/chat/ChatViewControllerBridge.h"
#include "app/chat/ChatViewControllerDelegate.h"
#include "app/chat/EmojiViewController.h"
#include "app/chat/MentionQuery.h"
#include "app/chat/SelectContactsViewController.h"
#include "app/files/BoxViewController.h"
#include "app/files/FileDetailViewController.h"
#include "app/kit/Accessibility.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/AlertPresenter.h"
#include "app/kit/AppLog.h"
#include "app/kit/BXKImage.h"
#include "app/kit/Constants.h"
#include "app/kit/CoveredControls.h"
#include "app/kit/TeamNames.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/ViewController/StoryboardSegue.h"
#include "app/kit/Views/BXKAnnouncementView.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKToastView.h"
#include "app/kit/Views/LabelTruncation.h"
#include "cocoa/BXCCallManager.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCIM.h"
#include "cocoa/BXCIMManager.h"
#include "cocoa/BXCMessageFormatter.h"
#include "cocoa/BXCUser.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Chat/BXCDraft.h"
#include "cocoa/Chat/BXCMessage.h"
#include "ui_ChatViewController.h"

namespace {

// Opens the emoji picker wherever the keyboard is in the window.
constexpr char kEmojiShortcut[] = "Ctrl+.";
constexpr int kMembersPanelWidth = 330;
constexpr int kFilesPanelWidth = 300;
const QString kTwoSpaces = QStringLiteral("  ");
const QString kChatToMembersSegue = QStringLiteral("chat2members");
const QString kChatToChannelSettingSegue = QStringLiteral("chat2channelsetting");
const QString kChatToSelectContactSegue = QStringLiteral("chat2select_contacts");
const QString kChatToUploadFileSegue = QStringLiteral("chat2uploadfile");
const QString kChatToEmojiSegue = QStringLiteral("chat2emoji");
// The maximum-y side of the emoji button: the picker opens above it.
constexpr int kEmojiPopoverEdge = 3;

// An empty image name clears the icon, so a button that is hidden for one kind of conversation
// keeps nothing from the other kind.
void setButton(QAbstractButton& button, bool shown, const QString& image, const QString& title) {
  button.setVisible(shown);
  button.setIcon(image.isEmpty() ? QIcon() : QIcon(BXKImage::named(image)));
  button.setText(title);
}

}  // namespace

// The callback given to the side panel puts the keyboard into the message input, if there is one
// by then. rows_ points into the object that rowsTable_ owns, so it is good only as long as that
// object lives.
ChatViewController::ChatViewController()
    : ui_(std::make_unique<Ui::ChatViewController>()),
      bridge_(std::make_shared<ChatViewControllerBridge>(this)),
      sidePanel_(*this,
                 [this] {
                   if (chatInputView_) chatInputView_->setFocus(Qt::OtherFocusReason);
                 }),
      rowsTable_(std::make_unique<ChatRowsTable>(
          bridge_,
          [this](const std::shared_ptr<BXCEntity>& entity) { didSelectEntityMessage(entity); })),
      rows_(&rowsTable_->rows()) {
  // Each resize event starts this timer anew, so windowDidResize runs once, after the events have
  // paused for kResizeSettleMs. Without it the rows would be measured again at every step of a
  // drag.
  resizeSettle_.setSingleShot(true);
  resizeSettle_.setInterval(kResizeSettleMs);
  connect(&resizeSettle_, &QTimer::timeout, this, &ChatViewController::windowDidResize);
}

ChatViewController::~ChatViewController() {
  // The window and the chat manager can both live on after this controller, so each is made to let
  // go of it here.
  if (followedWindow_) followedWindow_->removeEventFilter(this);
  if (const auto chat = BXCChatManager::sharedManager()) {
    chat->removeChannelMessageDelegate(bridge_);
    chat->removeDirectMessageDelegate(bridge_);
  }
}

BXKTableView* ChatViewController::chatTableView() const { return chatTableView_; }

BXKAnnouncementView* ChatViewController::conversationAnnouncement() const {
  return conversationAnnouncement_;
}

BXKNavigationController* ChatViewController::childNavigationController() const {
  return sidePanel_.navigationController();
}

void ChatViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  LabelTruncation::install(*ui_->_channelNameLabel);
  LabelTruncation::install(*ui_->_channelTopicLabel);
  auto table = std::make_unique<BXKTableView>();
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setFrameShape(QFrame::NoFrame);
  table->setEntersAtLastShownRow(true);
  chatTableView_ = table.get();
  // The table is as tall as its rows; the scroll view around it scrolls.
  chatScrollView_ = ui_->_chatScrollView;
  chatViewport_ = chatScrollView_->viewport();
  chatInputView_ = ui_->_chatInputView;
  chatInputView_->setInputDelegate(this);
  chatInputView_->setTextDelegate(this);
  // Given the current conversation as soon as it is made, because reloadData passes a conversation
  // on only when there is an uploader to take it.
  uploader_ = std::make_unique<ChatUploader>(*ui_->_uploadProgressBar);
  uploader_->setConversation(channelID_, channelType_);
  ChatUploadProgress::attach(*ui_->_uploadProgressBar, *ui_->_uploadProgressLabel);
  // With this off the scroll area leaves the table at the size it is given and does not stretch it
  // to the viewport.
  chatScrollView_->setWidgetResizable(false);
  // The scroll area owns the table from here on; chatTableView_ keeps the plain pointer that was
  // taken before the release.
  chatScrollView_->setWidget(table.release());
  rowsTable_->attach(*chatTableView_, *chatScrollView_);
  // Two filters with different work in eventFilter: the viewport's resizes refit the table, while
  // the root's events place the side panel and tell when the view has come into another window.
  chatViewport_->installEventFilter(this);
  root->installEventFilter(this);
  arrivalAnnouncement_ =
      std::make_unique<ChatArrivalAnnouncement>(*root, [this] { return newestRowText(); });
  conversationAnnouncement_ = new BXKAnnouncementView(root);
}

void ChatViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  // resetData returns without doing anything until this is set, so a conversation asked for
  // earlier is not kept for later.
  hasLoaded_ = true;
  if (const auto chat = BXCChatManager::sharedManager()) {
    chat->addDelegateForDirectMessage(bridge_);
    chat->addDelegateForChannelMessage(bridge_);
  }
  chat_bars_look::dress(*ui_);
  connectButtons();
  nameControls();
  captureEndToken_ = ScreenNotificationCenter::defaultCenter().addObserver(
      kNotifyCaptureEnd, [self = QPointer(this)](const Notification& notification) {
        if (self) self->didEndCapture(notification);
      });
  // The list switches to the new direct message once it lists it.
  directMessageToken_ = ScreenNotificationCenter::defaultCenter().addObserver(
      dmDidOpenNotification(), [self = QPointer(this)](const Notification&) {
        if (self) self->keyboardFromPanelToInput();
      });
  ui_->_uploadProgressBar->hide();
  // The rows are measured against this width, so they get it before any are loaded.
  rows_->setWidth(tableWidth());
  // The guard is tested twice, when the pull begins and again when the page arrives, because the
  // controller may go while the server is answering.
  ui_->_chatScrollView->setScrollRefreshBegan([self = QPointer(this)] {
    if (!self) return;
    self->loadMoreMessagesFromNetWork([self](const Messages& page) {
      if (self) self->rowsTable_->mergeOlderMessages(page);
    });
  });
  followWindow();
  TeamNames::onChange(ui_->_channelNameLabel, [this] { showHeaderName(); });
}

void ChatViewController::connectButtons() {
  ui_->_starButton->addTarget([this] { starButtonDidClick(); });
  connect(ui_->_leaveButton, &QPushButton::clicked, this, &ChatViewController::leaveButtonDidClick);
  connect(ui_->_callButton, &QPushButton::clicked, this, &ChatViewController::callButtonDidClick);
  connect(ui_->_settingButton, &QPushButton::clicked, this,
          &ChatViewController::settingButtonDidClick);
  connect(ui_->_membersButton, &QPushButton::clicked, this,
          &ChatViewController::membersButtonDidClick);
  connect(ui_->_boxButton, &QPushButton::clicked, this, &ChatViewController::boxButtonDidClick);
  connect(ui_->_screenShotButton, &QPushButton::clicked, this,
          &ChatViewController::snipButtonDidClick);
  connect(ui_->_uploadButton, &QPushButton::clicked, this,
          &ChatViewController::uploadFileButtonDidClick);
  connect(ui_->_emojiButton, &QPushButton::clicked, this, &ChatViewController::emojiButtonClick);
  // Opened on the press itself, not by the button's animated click a moment
  // later: a Wayland compositor lets a popup take the keyboard only with the
  // serial of the input event that is still the latest.
  auto* const emojiShortcut = new QShortcut(QKeySequence(kEmojiShortcut), view());
  connect(emojiShortcut, &QShortcut::activated, this, &ChatViewController::emojiButtonClick);
}

void ChatViewController::nameControls() {
  const std::pair<QWidget*, const char*> names[] = {
      {ui_->_starButton, "S_TOOLTIP_STAR"},
      {ui_->_callButton, "S_TOOLTIP_CALL"},
      {ui_->_membersButton, "S_TOOLTIP_MEMBERS"},
      {ui_->_boxButton, "S_TOOLTIP_FILES"},
      {ui_->_settingButton, "S_TOOLTIP_NOTIFICATIONS"},
      {ui_->_leaveButton, "S_TOOLTIP_LEAVE"},
      {ui_->_uploadButton, "S_TOOLTIP_UPLOAD"},
      {ui_->_emojiButton, "S_TOOLTIP_EMOJI"},
      {ui_->_screenShotButton, "S_TOOLTIP_SCREENSHOT"},
  };
  for (const auto& [control, key] : names) {
    bxk::setToolTip(*control, qtTrId(key));
    // Return presses a focused button, as Space does.
    if (auto* const button = qobject_cast<QPushButton*>(control)) button->setAutoDefault(true);
  }
  ui_->_chatInputView->setAccessibleName(qtTrId("S_ACCESSIBLE_MESSAGE_INPUT"));
  if (chatTableView_) chatTableView_->setAccessibleName(qtTrId("S_ACCESSIBLE_MESSAGES"));
  bxk::setDecorative(*ui_->_toolBarSplitLineView);
  bxk::setDecorative(*ui_->_inputViewSplitLineView);
}

void ChatViewController::shouldChangeChannel(BXCChannelType /*channelType*/,
                                             const QString& channelID) {
  // The keyboard moves before the panel closes, while the focused widget can still be found inside
  // it. Choosing the conversation that is already open skips this step and just closes the panel.
  if (channelID != channelID_) keyboardFromPanelToInput();
  sidePanel_.close();
}

void ChatViewController::keyboardFromPanelToInput() {
  BXKNavigationController* const panel = sidePanel_.navigationController();
  if (!chatInputView_ || !panel || !panel->isViewLoaded()) return;
  // The focus moves only when it is inside the panel, so the keyboard is not taken from another
  // place. With no focused widget isAncestorOf gives false and nothing happens.
  if (panel->view()->isAncestorOf(QApplication::focusWidget())) {
    chatInputView_->setFocus(Qt::OtherFocusReason);
  }
}

void ChatViewController::resetData(BXCChannelType channelType, const QString& channelID) {
  if (!hasLoaded_ || !viewAlive()) return;
  // An open picker was set up for the conversation being left, so it goes before the new one is
  // loaded.
  closeContactsPopup();
  BXKTextView& input = *chatInputView_;
  // The same conversation shown again (starred, say) leaves the keyboard
  // where it was in the pane.
  const bool again = channelID == channelID_ && view()->isAncestorOf(QApplication::focusWidget());
  if (input.window() && !again) input.setFocus();
  // The input is replaced only for a different conversation, so that showing the open one again
  // keeps what is being typed. A conversation without a draft starts with an empty input.
  if (channelID != channelID_) {
    const auto chat = BXCChatManager::sharedManager();
    const auto draft =
        chat ? chat->fetchDraftFromCacheByChannelID(channelID.toStdString()) : nullptr;
    input.setPlainText(draft ? bxk::toQString(draft->text()) : QString());
  }
  rows_->reopen();
  arrivalAnnouncement_->reset();
  // A pull for older messages may still be running for the conversation just left. Its answer will
  // come back as an empty page, so the refresh is ended here without waiting for it.
  chatScrollView_->scrollRefreshEnded();
  // Compared before reloadData stores the new ID; after that call the two would be equal and no
  // opening would be announced.
  const bool opened = channelID != channelID_;
  reloadData(channelType, channelID, kFirstPageCount, true);
  announceName_ = opened;
  announceOpenedName();
}

// Told once its name shows: at sign-in that waits for the team's names.
void ChatViewController::announceOpenedName() {
  const QString name = ui_->_channelNameLabel->text();
  if (!announceName_ || name.isEmpty()) return;
  // Cleared before the name is told. showHeaderName comes here each time it fills the label, and a
  // later change of the name must not be announced as another opening.
  announceName_ = false;
  conversationAnnouncement_->announce(name);
}

void ChatViewController::resetData(BXCChannelType channelType, const QString& channelID,
                                   const std::optional<QString>& chatInput) {
  // Runs first because it may put a draft into the input. The text given then replaces that draft,
  // and no text at all empties the input.
  resetData(channelType, channelID);
  if (hasLoaded_ && viewAlive()) chatInputView_->setPlainText(chatInput.value_or(QString()));
}

void ChatViewController::reloadData(BXCChannelType channelType, const QString& channelID,
                                    int limitCount, bool isScrollToBottom) {
  // Both are cleared first, so at most one of them is set afterwards, and other methods tell a
  // channel from a direct conversation by which one it is. A conversation that the cache does not
  // hold leaves both empty.
  IM_.reset();
  channel_.reset();
  channelID_ = channelID;
  channelType_ = channelType;
  if (uploader_) uploader_->setConversation(channelID, channelType);
  if (channelType == BXCChannelTypeChannel) {
    if (const auto channels = BXCChannelManager::defaultManager()) {
      channel_ = channels->fetchChannelFromCacheByID(channelID.toStdString());
    }
  } else if (channelType == BXCChannelTypeIM) {
    if (const auto ims = BXCIMManager::defaultManager()) {
      IM_ = ims->fetchIMFromCacheByIMID(channelID.toStdString());
    }
  }
  // The order matters: the header step also sets the rows' width, the messages are then loaded
  // from the cache, the rows are built from them, and only then is there an end to scroll to.
  setupViewWithChannelType(channelType);
  resetMessageByCache(limitCount);
  resetChatDataFromMemory();
  if (isScrollToBottom) rowsTable_->scrollToEnd();
}

void ChatViewController::resetMessageByCache(int count) { rows_->loadFromCache(channelID_, count); }

void ChatViewController::resetChatDataFromMemory() { rows_->rebuild(); }

void ChatViewController::loadMoreMessagesFromNetWork(
    std::function<void(Messages messages)> completion) {
  const auto chat = BXCChatManager::sharedManager();
  const Messages& messages = rows_->messages();
  // With nothing to ask for, the completion is still called, with an empty page, and the refresh
  // is ended here because no answer will come to end it.
  if (messages.empty() || !chat || rows_->olderPagesEnded()) {
    if (chatScrollView_) chatScrollView_->scrollRefreshEnded();
    completion({});
    return;
  }
  // An answer for a conversation switched away from is dropped.
  const QString asked = channelID_;
  // A stale or failed answer still reaches the completion, as an empty page; only the end of the
  // controller leaves it uncalled. If the page was asked for in conversation A and B has opened
  // since, the IDs differ and the page is emptied, so A's messages do not land among B's.
  const auto deliver = [self = QPointer(this), asked, completion](Messages page) {
    if (!self) return;
    if (self->channelID_ != asked) page.clear();
    completion(std::move(page));
  };
  // The page is asked for from the first message held. The check above has made sure that there is
  // one, as front() on an empty list is undefined.
  chat->syncMessagesWithServerByChannelID(
      channelID_.toStdString(), channelType_, messages.front()->messageID(), kServerPageCount,
      [deliver](Messages page, bool, const std::string&) { deliver(std::move(page)); },
      [deliver](const BXCError&) { deliver({}); });
}

void ChatViewController::rowContentDidChange(const BXKChatData& chatData) {
  rowsTable_->rowContentDidChange(chatData);
}

void ChatViewController::didReceiveChannelMessage(const std::shared_ptr<BXCMessage>& message) {
  // A channel's message is matched by its fromID against the open channel's ID, a direct one by
  // its IMID. A message for another conversation, or one that comes while no conversation of its
  // kind is open, changes nothing here.
  if (!message || !channel_ || message->fromID() != channel_->channelID()) return;
  messageArrived(message);
}

void ChatViewController::didReceiveDirectMessage(const std::shared_ptr<BXCMessage>& message) {
  if (!message || !IM_ || message->IMID() != IM_->IMID()) return;
  messageArrived(message);
}

void ChatViewController::didAcknowledgeLateSend(const std::shared_ptr<BXCMessage>& echo) {
  if (echo) rows_->sendDidSucceed(echo);
}

void ChatViewController::didFailHeldSend(const std::shared_ptr<BXCMessage>& failed) {
  if (failed) rows_->heldSendDidFail(failed);
}

void ChatViewController::messageArrived(const std::shared_ptr<BXCMessage>& message) {
  // The row goes in before the announcement is told, since the announcement gets its text from the
  // newest row through newestRowText.
  rows_->append(message);
  if (arrivalAnnouncement_) arrivalAnnouncement_->messageArrived();
}

std::optional<QString> ChatViewController::newestRowText() const {
  // No value means that arrivals have still to be shown, which differs from the empty string given
  // when there is nothing to read. With 5 rows the newest is at index 4; with none the index is -1
  // and the empty string is returned.
  if (rows_->hasArrivalsToShow()) return std::nullopt;
  const int newest = static_cast<int>(rows_->rows().size()) - 1;
  if (!chatTableView_ || newest < 0) return QString();
  BXKTableRowView* const row = chatTableView_->rowViewAtRow(newest, true);
  QAccessibleInterface* const face = row ? QAccessible::queryAccessibleInterface(row) : nullptr;
  return face ? face->text(QAccessible::Name) : QString();
}

// The width the table gets, also before the view was first shown.
// isNull casts nothing, so it also serves while the scroll view is going.
bool ChatViewController::viewAlive() const { return isViewLoaded() && !chatScrollView_.isNull(); }

int ChatViewController::tableWidth() {
  // Applies a pending layout now and not at a later event, since otherwise the table would be
  // fitted to the viewport's old size.
  if (QLayout* const layout = view()->layout()) layout->activate();
  rowsTable_->fitTable();
  return chatTableView_->width();
}

namespace {

bool resizesWindow(const QWidget& window, const QEvent& event) {
  if (event.type() == QEvent::Resize) return true;
  if (event.type() != QEvent::WindowStateChange) return false;
  const auto& change = static_cast<const QWindowStateChangeEvent&>(event);
  // The exclusive or leaves the flags that changed. Going from maximized to maximized and full
  // screen leaves the full-screen flag, so the result is true; going from normal to maximized
  // leaves another flag and gives false, and the new size then counts through its own Resize
  // event.
  return ((change.oldState() ^ window.windowState()) & Qt::WindowFullScreen) != 0;
}

}  // namespace

bool ChatViewController::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Only guarded pointers here: this also sees the events of widgets on
  // their way out, this view's own among them.
  if (watched == chatViewport_.data() && type == QEvent::Resize) {
    // The table is fitted before it hears of the new visible area, so that it works that area out
    // with its new size.
    rowsTable_->fitTable();
    if (chatTableView_) chatTableView_->visibleAreaChanged();
  } else if (viewAlive() && watched == view()) {
    if (type == QEvent::Resize) sidePanel_.place(*view());
    // Being shown or given another parent may have put the view into a different window, and then
    // the resizes of that one have to be followed.
    if (type == QEvent::Show || type == QEvent::ParentChange) followWindow();
  }
  // Tested apart from the branches above and not as an else: when the view is itself the window,
  // one Resize has both to place the side panel and to start the timer.
  if (followedWindow_ && watched == followedWindow_.data() &&
      resizesWindow(*followedWindow_, *event)) {
    resizeSettle_.start();
  }
  return ViewController::eventFilter(watched, event);
}

void ChatViewController::followWindow() {
  if (!viewAlive()) return;
  QWidget* const window = view()->window();
  // The same window again needs no change, so repeated Show events cost nothing.
  if (window == followedWindow_.data()) return;
  // The view's own filter stays: it serves more than resizes.
  if (followedWindow_ && followedWindow_ != view()) followedWindow_->removeEventFilter(this);
  followedWindow_ = window;
  // When the view is its own window, the filter that setupUi put on it already sees these events.
  if (window != view()) window->installEventFilter(this);
}

// Only a new width changes the rows: they are measured again and the
// widgets in view made again.
void ChatViewController::windowDidResize() {
  if (!chatTableView_) return;
  const int width = tableWidth();
  // A change of height alone ends here and the rows stay as they are.
  if (width == rows_->width()) return;
  rows_->setWidth(width);
  resetChatDataFromMemory();
}

void ChatViewController::setPopoverAnchor(const QRect& rect, int preferredEdge) {
  popoverPositioningRect_ = rect;
  popoverPreferredEdge_ = preferredEdge;
}

void ChatViewController::presentViewControllerAsPopover(std::unique_ptr<ViewController> controller,
                                                        const QRect& rect, QWidget& view,
                                                        int preferredEdge) {
  // A rect of all zeros counts as no place given. The stored rect and the stored edge are then
  // used together, so the edge passed in is ignored as well.
  const bool empty = rect == QRect(0, 0, 0, 0);
  ViewController::presentViewControllerAsPopover(std::move(controller),
                                                 empty ? popoverPositioningRect_ : rect, view,
                                                 empty ? popoverPreferredEdge_ : preferredEdge);
}

void ChatViewController::prepareForSegue(const StoryboardSegue& segue, QObject* sender) {
  ViewController::prepareForSegue(segue, sender);
  if (segue.identifier == kChatToUploadFileSegue) {
    uploader_->prepareSheet(segue.destination);
    return;
  }
  if (segue.identifier == kChatToEmojiSegue) {
    if (auto* const picker = dynamic_cast<EmojiViewController*>(segue.destination)) {
      picker->setDelegate(this);
    }
    return;
  }
  // The upload and emoji segues above serve direct conversations too, which is why they are
  // handled before this check. Those below hand over a channel's ID and do nothing without a
  // channel.
  if (!channel_ || !segue.destination) return;
  const QString id = bxk::toQString(channel_->channelID());
  if (segue.identifier == kChatToMembersSegue) {
    if (auto* const members = dynamic_cast<ChannelMembersViewController*>(segue.destination)) {
      members->channelID = id;
    }
  } else if (segue.identifier == kChatToChannelSettingSegue) {
    if (auto* const setting = dynamic_cast<ChannelSettingViewController*>(segue.destination)) {
      setting->setChannelID(id);
    }
  } else if (segue.identifier == kChatToSelectContactSegue) {
    if (auto* const contacts = dynamic_cast<SelectContactsViewController*>(segue.destination)) {
      contacts->setChannelID(id);
    }
  }
}

// ---- Header bar

void ChatViewController::setupViewWithChannelType(BXCChannelType channelType) {
  if (chatTableView_) rows_->setWidth(tableWidth());
  if (channelType == BXCChannelTypeChannel) {
    setupChannelHeader();
  } else if (channelType == BXCChannelTypeIM) {
    setupIMHeader();
  }
}

void ChatViewController::setupChannelHeader() {
  setButton(*ui_->_callButton, false, QString(), QString());
  setButton(*ui_->_membersButton, true, QStringLiteral("ico_channel_members"), kTwoSpaces);
  setButton(*ui_->_leaveButton, true, QStringLiteral("ico_quit_channel_button"), kTwoSpaces);
  // The buttons are set even when the cache has no such channel, so the bar already fits the kind
  // of conversation; star, name and topic need the channel itself.
  if (!channel_) return;
  ui_->_starButton->setSelected(channel_->isStarred());
  showHeaderName();
  ui_->_channelTopicLabel->setText(bxk::toQString(channel_->topic()));
  // Takes back the leave button that was shown above, so it has to come after that line.
  if (channel_->isGeneral()) setButton(*ui_->_leaveButton, false, QString(), QString());
}

void ChatViewController::setupIMHeader() {
  setButton(*ui_->_membersButton, false, QString(), QString());
  setButton(*ui_->_leaveButton, false, QString(), QString());
  setButton(*ui_->_callButton, true, QStringLiteral("ico_chat_call"), kTwoSpaces);
  const auto partner = IM_ ? IM_->user() : nullptr;
  if (!partner) return;
  ui_->_starButton->setSelected(IM_->isStarred());
  showHeaderName();
  // Takes back the call button shown above when the partner is a bot. This needs the partner, so
  // it cannot be decided before the null check.
  if (partner->isBot()) setButton(*ui_->_callButton, false, QString(), QString());
}

void ChatViewController::showHeaderName() {
  const auto partner = IM_ ? IM_->user() : nullptr;
  if (!channel_ && !partner) return;
  QLabel& name = *ui_->_channelNameLabel;
  // While the team's names are being filled in, the label is emptied and this method is asked to
  // run again afterwards. The empty label also holds back announceOpenedName, so no unfinished
  // name is announced.
  if (TeamNames::filling()) {
    name.clear();
    return TeamNames::whenFilled(&name, [this] { showHeaderName(); });
  }
  name.setText(bxk::shownName(channel_ ? channel_->name() : partner->displayName()));
  name.setToolTip(channel_ ? bxk::shownNameTip(*channel_) : bxk::shownNameTip(*partner));
  if (partner) ui_->_channelTopicLabel->setText(u'@' + bxk::shownName(partner->name()));
  // Comes last because it reads the text that was just put into the label.
  announceOpenedName();
}

void ChatViewController::starButtonDidClick() {
  // Makes the success callback for one request. The new state, the type and the ID are copied into
  // it, so the answer still names the conversation it was asked for when another is open by then.
  const auto done = [self = QPointer(this)](bool starred, BXCChannelType type,
                                            const std::string& id) {
    return [self, starred, type, id = bxk::toQString(id)] {
      if (self) self->reportStar(starred, type, id);
    };
  };
  if (channel_) {
    const auto channels = BXCChannelManager::defaultManager();
    // The cache's copy decides whether to star or unstar, since channel_ was fetched when the
    // conversation was loaded and may be older. The flag handed to done is the state after the
    // change: a starred channel is unstarred and reports false.
    const auto cached =
        channels ? channels->fetchChannelFromCacheByID(channel_->channelID()) : nullptr;
    if (!cached) return;
    const std::string id = cached->channelID();
    cached->isStarred()
        ? channels->unstarChannelByChannelID(id, done(false, BXCChannelTypeChannel, id), nullptr)
        : channels->starChannelByChannelID(id, done(true, BXCChannelTypeChannel, id), nullptr);
  } else if (IM_) {
    const auto ims = BXCIMManager::defaultManager();
    const auto cached = ims ? ims->fetchIMFromCacheByIMID(IM_->IMID()) : nullptr;
    if (!cached) return;
    const std::string id = cached->IMID();
    cached->isStarred() ? ims->unstarIMWithIMID(id, done(false, BXCChannelTypeIM, id), nullptr)
                        : ims->starIMWithIMID(id, done(true, BXCChannelTypeIM, id), nullptr);
  }
}

void ChatViewController::reportStar(bool starred, BXCChannelType channelType,
                                    const QString& channelID) {
  // A late answer still reaches the list; the button shows only the open one.
  if (viewAlive() && channelID == channelID_) ui_->_starButton->setSelected(starred);
  if (ChatViewControllerDelegate* const listener = delegate()) {
    listener->didStar(*this, starred, channelType, channelID);
  }
}

void ChatViewController::settingButtonDidClick() { performSegue(kChatToChannelSettingSegue, this); }

void ChatViewController::leaveButtonDidClick() {
  QString message;
  if (channel_) {
    message = channel_->isPublicChannel() ? qtTrId("S_LEAVE_CHANNEL_ALERT")
                                          : qtTrId("S_LEAVE_GROUP_ALERT");
  }
  // The controller may be gone by the time the question is answered, so the guard is tested before
  // any member is touched.
  const QPointer<ChatViewController> self(this);
  const bool confirmed = AlertPresenter::confirm(message, qtTrId("S_BUTTON_TITLE_COMFIRM"),
                                                 qtTrId("S_BUTTON_TITLE_CANCEL"));
  if (self && confirmed) reportLeave(channelID_);
}

void ChatViewController::reportLeave(const QString& channelID) {
  if (ChatViewControllerDelegate* const listener = delegate()) {
    listener->didLeaveChannel(*this, channelID);
  }
}

void ChatViewController::callButtonDidClick() {
  const auto partner = IM_ ? IM_->user() : nullptr;
  if (!partner) return;
  const auto me = BXCUser::me();
  // A call needs a number on both sides. The user's own is checked first, and each of the two
  // alerts says whose is missing.
  if (!me || me->phoneNumber().empty()) {
    AlertPresenter::present(qtTrId("S_CALL_NOT_BOUND_ALERT"));
    return;
  }
  if (partner->phoneNumber().empty()) {
    AlertPresenter::present(qtTrId("S_CALL_MEMBER_NOT_BOUND_ALERT"));
    return;
  }
  showToast(qtTrId("S_CALL_CALLING_TOAST"), false);
  const auto calls = BXCCallManager::defaultManager();
  if (!calls) return;
  // There is no success callback: the calling toast above stands as it is, and only an error
  // brings a second one.
  calls->makeCallByUID(partner->userID(), nullptr, [self = QPointer(this)](const BXCError&) {
    if (self) self->showToast(qtTrId("S_CALL_FAILED_TOAST"), true);
  });
}

void ChatViewController::showToast(const QString& text, bool failed) {
  if (!viewAlive()) return;
  if (!failed) {
    BXKToastView::showToast(text, *view(), BXKToastViewPosition::top);
    return;
  }
  // A failure is shown in red, so its toast is built by hand and coloured before it appears; the
  // short form above is given no colour.
  auto* const toast = new BXKToastView(text, view());
  toast->setBackgroundColor(Qt::red);
  toast->showInView(*view(), BXKToastViewPosition::top, true);
  toast->hideAfterDelay(BXKToastView::kDefaultDelaySeconds, true);
}

// ---- Side panels

void ChatViewController::membersButtonDidClick() {
  if (!channel_) return;
  const QString id = bxk::toQString(channel_->channelID());
  openPanel(QStringLiteral("ChannelMembersViewController"), kMembersPanelWidth,
            [id](ViewController& screen) {
              if (auto* const members = dynamic_cast<ChannelMembersViewController*>(&screen)) {
                members->channelID = id;
              }
            });
}

void ChatViewController::boxButtonDidClick() {
  // The files panel opens for channels and direct conversations alike, so the type goes along with
  // the ID. Both are copied into the closure that sets up the screen.
  const BXCChannelType type = channelType_;
  const QString id = channelID_;
  openPanel(QStringLiteral("BoxViewController"), kFilesPanelWidth,
            [type, id](ViewController& screen) {
              if (auto* const box = dynamic_cast<BoxViewController*>(&screen)) {
                box->channelType = type;
                box->channelID = id;
              }
            });
}

void ChatViewController::snipButtonDidClick() { SnipManager::sharedManager()->startCapture(); }

void ChatViewController::didSelectEntityMessage(const std::shared_ptr<BXCEntity>& entity) {
  if (!entity) return;
  openPanel(QStringLiteral("FileDetailViewController"), kFilesPanelWidth,
            [entity](ViewController& screen) {
              if (auto* const detail = dynamic_cast<FileDetailViewController*>(&screen)) {
                detail->setEntity(entity);
              }
            });
}

void ChatViewController::openPanel(const QString& sceneID, int width,
                                   const std::function<void(ViewController&)>& configure) {
  std::unique_ptr<ViewController> screen = Storyboard::main().instantiate(sceneID);
  if (!screen) return;
  // The screen gets its data before the side panel takes it over, since afterwards this method no
  // longer owns it.
  configure(*screen);
  // Read before the panel opens, as opening may move the focus. It tells the panel whether it was
  // opened from a control in the tool bar; with no focused widget the answer is no.
  const QWidget* const opener = QApplication::focusWidget();
  sidePanel_.open(*view(), std::move(screen), width,
                  opener && ui_->_toolBarView->isAncestorOf(opener));
}

// ---- Uploads and emoji

void ChatViewController::uploadFileButtonDidClick() {
  if (!viewAlive()) return;
  // The file may be chosen after this controller has gone, hence the guard. A refused file comes
  // back as none, which openUploadSheet accepts.
  ChatUploader::chooseFile(view()->window(), [self = QPointer(this)](auto upload) {
    if (self) self->openUploadSheet(std::move(upload));
  });
}

void ChatViewController::didDragInFile(BXKTextView&, const QUrl& url) {
  openUploadSheet(ChatUploader::preparationOfDropped(url));
}

void ChatViewController::didPasteFile(BXKTextView& textView, const QUrl& url) {
  didDragInFile(textView, url);
}

void ChatViewController::didPasteImage(BXKTextView&, const QImage& image) {
  openUploadSheet(ChatUploader::preparationOfImage(image));
}

void ChatViewController::didEndCapture(const Notification& notification) {
  openUploadSheet(ChatUploader::preparationOfCapture(notification.userInfo));
}

void ChatViewController::openUploadSheet(std::optional<UploadPreparation> upload) {
  // Chosen, dropped, pasted and captured uploads all end here. None means that the file was
  // refused, the capture was cancelled or the image could not be encoded, and then no sheet opens.
  if (!upload || !viewAlive()) return;
  // The segue comes back through prepareForSegue, where prepareSheet reads the pending upload, so
  // it must be set before the segue. It is cleared right after, to keep a later sheet from being
  // filled with it.
  uploader_->setPendingUpload(std::move(upload));
  performSegue(kChatToUploadFileSegue, this);
  uploader_->setPendingUpload(std::nullopt);
}

void ChatViewController::emojiButtonClick() {
  if (!viewAlive()) return;
  // Set just before the segue so that the popover finds it; the place is worked out anew each time
  // because a side panel may have opened or closed since.
  setPopoverAnchor(emojiAnchor(), kEmojiPopoverEdge);
  performSegue(kChatToEmojiSegue, this);
}

// The emoji button; with a side panel over it (Ctrl+. reaches it there),
// the part of the composer that shows beside the panel.
QRect ChatViewController::emojiAnchor() {
  const QPushButton& button = *ui_->_emojiButton;
  const QRect frame(button.mapTo(view(), QPoint(0, 0)), button.size());
  BXKNavigationController* const panel = sidePanel_.navigationController();
  // The button's own frame serves unless an open panel covers it. The input is needed for the
  // other case, so without one the frame is used as well.
  if (!panel || !panel->isViewLoaded() || !chatInputView_ ||
      !CoveredControls::covers(*panel->view(), button)) {
    return frame;
  }
  QRect input(chatInputView_->mapTo(view(), QPoint(0, 0)), chatInputView_->size());
  // Ends the rect just before the panel. QRect's right edge is inclusive, hence the 1: an input
  // from 20 to 880 beside a panel that starts at 600 is cut to 20 to 599. An input that ends
  // sooner keeps its own edge.
  input.setRight(std::min(input.right(), panel->view()->geometry().left() - 1));
  return input;
}

// Closing the popup lets go of the picker a loop turn later, after the
// press that got here.
void ChatViewController::didSelectEmoji(EmojiViewController& picker, const QString& emoji) {
  // The popover holding the picker: a popup, or a panel of the window.
  if (picker.isViewLoaded() && picker.view()->parentWidget())
    picker.view()->parentWidget()->close();
  if (!chatInputView_) return;
  chatInputView_->insertTextBeforeSelection(emoji);
  chatInputView_->setFocus(Qt::PopupFocusReason);
}

// ---- Composer

bool ChatViewController::doCommandBySelector(BXKTextView& textView, const QString& selector) {
  // A picker that lists nobody has no height: the keys stay the input's.
  if (contactsVC_ && !contactsVC_->users().empty()) {
    // While the picker lists someone, these four commands belong to it, and returning true keeps
    // them from the input. Any other command returns false and does its usual work in the text, so
    // typing goes on while the picker is open.
    if (selector == QLatin1String("insertNewline:")) {
      contactsVC_->tableViewDidSelectRowIsForClick(false);
    } else if (selector == QLatin1String("moveUp:")) {
      contactsVC_->heighLightLastRow();
    } else if (selector == QLatin1String("moveDown:")) {
      contactsVC_->heighLightNextRow();
    } else if (selector == QLatin1String("cancelOperation:")) {
      closeContactsPopup();
    } else {
      return false;
    }
    return true;
  }
  if (selector != QLatin1String("insertNewline:")) return false;
  // True here says that the key was handled, not that the message went. The text stays in the
  // input, and Return adds no line break to it.
  if (!sendMessage(textView.toPlainText())) return true;
  textView.setPlainText(QString());
  // Saves the emptied input, so that text already sent does not come back as a draft when the
  // conversation is opened again.
  saveDraft(textView.toPlainText());
  return true;
}

void ChatViewController::textDidChange(BXKTextView& textView) { saveDraft(textView.toPlainText()); }

void ChatViewController::textViewDidChangeSelection(BXKTextView& textView) {
  // The text and the start of the selection alone decide what the picker does, so a plain move of
  // the caret can open, filter or close it just as typing can.
  const MentionQuery query =
      MentionQuery::forCaret(textView.toPlainText(), textView.textCursor().selectionStart());
  switch (query.action) {
    case MentionQuery::Action::Open:
      openContactsPopup();
      break;
    case MentionQuery::Action::Keep:
      break;
    case MentionQuery::Action::Filter:
      // A filter that matches nobody closes the picker, which also gives Return and the arrow keys
      // back to the input.
      if (contactsVC_ && contactsVC_->filterContacts(query.filter) == 0) closeContactsPopup();
      break;
    case MentionQuery::Action::Close:
      closeContactsPopup();
      break;
  }
}

void ChatViewController::openContactsPopup() {
  if (!viewAlive() || !chatInputView_) return;
  // An earlier picker is closed first, so there is one at a time and it starts with an unfiltered
  // list.
  closeContactsPopup();
  auto picker = std::make_unique<SelectContactsViewController>();
  if (channel_) picker->setChannelID(bxk::toQString(channel_->channelID()));
  picker->setDelegate(this);
  QWidget* const popup = picker->view();
  popup->setParent(view());
  // The caret at the selection start, whatever the characters before it.
  QTextCursor caret(chatInputView_->document());
  caret.setPosition(chatInputView_->textCursor().selectionStart());
  const QRect rect = chatInputView_->cursorRect(caret);
  // cursorRect answers in the coordinates of the input's viewport, while the popup is a child of
  // the view, so the corner is mapped from one to the other. The size needs no mapping.
  const QRect anchor(chatInputView_->viewport()->mapTo(view(), rect.topLeft()), rect.size());
  picker->anchorToCaret(anchor, chat_bars_look::kInputFontSize);
  popup->show();
  popup->raise();
  // Stored last: from here on doCommandBySelector offers its keys to this picker and
  // textViewDidChangeSelection filters it.
  contactsVC_ = std::move(picker);
}

// The picker may be the caller: it goes a loop turn later.
void ChatViewController::closeContactsPopup() {
  if (!contactsVC_) return;
  if (contactsVC_->isViewLoaded()) contactsVC_->view()->hide();
  // The release empties contactsVC_ at once, so the keys return to the input and a second call
  // does nothing, while the object itself lives on until its deletion comes round.
  contactsVC_.release()->deleteLater();
  // A screen reader followed the picker's rows: it returns to the input.
  if (chatInputView_ && chatInputView_->hasFocus() && QAccessible::isActive()) {
    QAccessibleEvent focus(chatInputView_, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
  }
}

void ChatViewController::didSelecteContacts(SelectContactsViewController&,
                                            const std::shared_ptr<BXCUser>& picked) {
  if (!chatInputView_ || !picked) return;
  // Holds the user for the rest of the method. The reference may point into the picker's own list,
  // and inserting text moves the caret, which can filter or close that picker.
  const std::shared_ptr<BXCUser> user = picked;
  const QString text = chatInputView_->toPlainText();
  const auto range =
      MentionQuery::replacementRange(text, chatInputView_->textCursor().selectionStart());
  // The caret may no longer stand in a mention. Then there is nothing to replace, and the text and
  // the picker stay as they are.
  if (!range) return;
  const QString name = bxk::isolatedName(user->displayName());
  chatInputView_->insertText(name + QStringLiteral(" : "), range->location, range->length);
  // The key is the very string that was inserted, isolation included, so that apply in sendMessage
  // can find it in the text and put the formatted mention in its place.
  postFormatDict_.add(
      name,
      bxk::toQString(BXCMessageFormatter::defaultFormatter()->formatUserAtStringByUser(*user)));
  closeContactsPopup();
}

void ChatViewController::saveDraft(const QString& text) const {
  const auto chat = BXCChatManager::sharedManager();
  if (!chat) return;
  const double now = static_cast<double>(QDateTime::currentSecsSinceEpoch());
  chat->saveDraftToCache(
      *BXCDraft::createWithChannelID(channelID_.toStdString(), text.toStdString(), now));
}

bool ChatViewController::sendMessage(const QString& text) {
  // True tells the caller to empty the input, so a text of blanks alone is cleared without being
  // sent.
  if (text.trimmed().isEmpty()) return true;
  if (!IM_ && !channel_) {
    qCInfo(appLog, "no conversation to send the message to; the input keeps it");
    return false;
  }
  // Mentions are replaced first, while the names still stand as they were inserted. unemojify
  // could otherwise change an emoji inside a name, and the name would no longer match its key.
  const std::string formatted =
      BXCMessageFormatter::defaultFormatter()->unemojify(postFormatDict_.apply(text).toStdString());
  // The pairs belong to this message alone. Kept longer, they would turn the same name, typed by
  // hand in a later message, into a mention.
  if (!postFormatDict_.isEmpty()) postFormatDict_.clear();
  std::shared_ptr<BXCMessage> message;
  if (IM_) {
    qCInfo(appLog, "Send IM message");
    message = BXCMessage::createTextMessageWithToIM(IM_, formatted, false);
  } else {
    qCInfo(appLog, "Send channel message");
    message = BXCMessage::createTextMessageWithToChannel(channel_, formatted, false);
  }
  const auto chat = BXCChatManager::sharedManager();
  if (!chat || !message) return true;
  const QPointer<ChatViewController> self(this);
  // Copied for the failure callback, which is given an error but no message and needs this ID to
  // tell the rows which one failed.
  const std::string clientMessageID = message->clientMessageID();
  chat->postMessage(
      message, {},
      [self](const std::shared_ptr<BXCMessage>& echo) {
        if (!self) return;
        qCInfo(appLog, "Success post message");
        self->rows_->sendDidSucceed(echo);
      },
      [self, clientMessageID](const BXCError&) {
        if (self) self->rows_->sendDidFail(clientMessageID);
      });
  // The row is added without waiting for the server. Later the echo, or the client's ID after a
  // failure, tells the rows how the sending ended.
  rows_->appendSending(message);
  return true;
}
