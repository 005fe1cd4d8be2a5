#ifndef BRIXO_APP_CHAT_CHAT_VIEW_CONTROLLER_H_
#define BRIXO_APP_CHAT_CHAT_VIEW_CONTROLLER_H_

#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/ChatArrivalAnnouncement.h"
#include "app/chat/ChatRows.h"
#include "app/chat/ChatSidePanel.h"
#include "app/chat/ChatViewControllerDelegate.h"
#include "app/chat/ChatVoicePlayer.h"
#include "app/chat/EmojiViewControllerDelegate.h"
#include "app/chat/MentionMap.h"
#include "app/chat/SelectContactsViewControllerDelegate.h"
#include "app/chat/UploadPreparation.h"
#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/ViewController/ViewController.h"
#include "app/kit/Views/BXKTextDelegate.h"
#include "app/kit/Views/BXKTextViewDelegate.h"
#include "app/kit/WeakDelegate.h"

namespace Ui {
class ChatViewController;
}

class BXCChannel;
class BXCEntity;
class BXCIM;
class BXCMessage;
class BXCUser;
class BXKChatData;
class BXKAnnouncementView;
class BXKNavigationController;
class BXKTableView;
class BXKTextView;
class ScrollRefreshScrollView;
class ChatRowsTable;
class ChatViewControllerBridge;
class ChatUploader;
class SelectContactsViewController;

// The conversation pane: a header bar, the open conversation's messages with
// day headers (the newest 20 cached, older pages on a pull at the top, live
// arrivals appended) and a side panel for members, files and a file's detail.
// Conversation types: 1 channel or group, 2 direct message, 0 before the
// first switch.
class ChatViewController : public ViewController,
                           public BXKTextViewDelegate,
                           public EmojiViewControllerDelegate,
                           public BXKTextDelegate,
                           public SelectContactsViewControllerDelegate {
  Q_OBJECT

 public:
  using Messages = std::vector<std::shared_ptr<BXCMessage>>;
  using ChatDatas = std::vector<std::shared_ptr<BXKChatData>>;

  static constexpr int kFirstPageCount = 20;
  static constexpr int kServerPageCount = 20;
  static constexpr int kResizeSettleMs = 150;

  ChatViewController();
  ~ChatViewController() override;

  // Reports go to `owner` while it lives.
  template <typename Owner>
  void setDelegate(Owner* owner) {
    delegate_.set(owner);
  }
  ChatViewControllerDelegate* delegate() const { return delegate_.get(); }

  // shouldChangeChannel:channelID: closes the side panel.
  void shouldChangeChannel(BXCChannelType channelType, const QString& channelID);
  // resetData:channelID:
  void resetData(BXCChannelType channelType, const QString& channelID);
  // resetData:channelID:chatInput: (no text empties the input)
  void resetData(BXCChannelType channelType, const QString& channelID,
                 const std::optional<QString>& chatInput);

  // reloadData:channelID:limitCount:isScrollToBottom:
  void reloadData(BXCChannelType channelType, const QString& channelID, int limitCount,
                  bool isScrollToBottom);
  // resetMessageByCache:
  void resetMessageByCache(int count);
  // loadMoreMessagesFromNetWorkWithSucces:
  void loadMoreMessagesFromNetWork(std::function<void(Messages messages)> completion);
  // _resetChatDataFromMemory
  void resetChatDataFromMemory();

  BXCChannelType channelType() const { return channelType_; }
  const QString& channelID() const { return channelID_; }
  const Messages& messages() const { return rows_->messages(); }
  const ChatDatas& chatDatas() const { return rows_->rows(); }
  const ChatRows& rows() const { return *rows_; }
  BXKNavigationController* childNavigationController() const;
  BXKTableView* chatTableView() const;

  // The popover anchor used when a presentation passes no rectangle.
  void setPopoverAnchor(const QRect& rect, int preferredEdge);
  void presentViewControllerAsPopover(std::unique_ptr<ViewController> controller, const QRect& rect,
                                      QWidget& view, int preferredEdge) override;
  void prepareForSegue(const StoryboardSegue& segue, QObject* sender) override;

  // chatManager:didReceiveChannelMessage: and chatManager:didReceiveDirectMessage:
  void didReceiveChannelMessage(const std::shared_ptr<BXCMessage>& message);
  void didReceiveDirectMessage(const std::shared_ptr<BXCMessage>& message);
  // chatManager:didAcknowledgeLateSend: its row becomes the server's copy.
  void didAcknowledgeLateSend(const std::shared_ptr<BXCMessage>& echo);
  // chatManager:didFailHeldSend: its row shows failed.
  void didFailHeldSend(const std::shared_ptr<BXCMessage>& failed);
  // A row whose content arrived late is measured and made again.
  void rowContentDidChange(const BXKChatData& chatData);
  // chatData:didSelectEntityMessage: opens the file detail panel.
  void didSelectEntityMessage(const std::shared_ptr<BXCEntity>& entity);
  // Plays and stops what the voice bubbles ask for.
  ChatVoicePlayer& voicePlayer() { return voicePlayer_; }

  // What the user's leave and star end in: the list hears of them.
  void reportLeave(const QString& channelID);
  // The star button follows only while `channelID` is open.
  void reportStar(bool starred, BXCChannelType channelType, const QString& channelID);

  // The header bar's buttons.
  void starButtonDidClick();
  void leaveButtonDidClick();
  void callButtonDidClick();
  void settingButtonDidClick();
  void membersButtonDidClick();
  void boxButtonDidClick();
  // _snipButtonDidClick: starts a screen capture; its picture comes back
  // with "kNotifyCaptureEnd".
  void snipButtonDidClick();

  // The input bar's buttons: a file to upload, the emoji picker above the
  // emoji button.
  void uploadFileButtonDidClick();
  void emojiButtonClick();
  QRect emojiAnchor();

  // Files and images the input hands over, and a finished screen capture,
  // go to the upload sheet.
  void didDragInFile(BXKTextView& textView, const QUrl& url) override;
  void didPasteFile(BXKTextView& textView, const QUrl& url) override;
  void didPasteImage(BXKTextView& textView, const QImage& image) override;
  void didEndCapture(const Notification& notification);
  // A conversation opened from inside the side panel takes the keyboard
  // straight to the message input: the panel's opener may not show in it.
  void keyboardFromPanelToInput();
  // emojiViewController:didSelectEmoji: puts the emoji in front of the
  // input's selection and closes the picker.
  void didSelectEmoji(EmojiViewController& picker, const QString& emoji) override;
  const ChatUploader& uploader() const { return *uploader_; }

  // The composer: Enter sends, "@" opens the mention picker, every edit is
  // the conversation's draft.
  bool doCommandBySelector(BXKTextView& textView, const QString& selector) override;
  void textDidChange(BXKTextView& textView) override;
  void textViewDidChangeSelection(BXKTextView& textView) override;
  // selectContactsViewController:didSelecteContacts:
  void didSelecteContacts(SelectContactsViewController& picker,
                          const std::shared_ptr<BXCUser>& user) override;
  SelectContactsViewController* contactsViewController() const { return contactsVC_.get(); }
  const MentionMap& postFormatDict() const { return postFormatDict_; }
  // What tells a screen reader of arrivals in the open conversation.
  BXKAnnouncementView* arrivalAnnouncement() const { return arrivalAnnouncement_->view(); }
  // What tells a screen reader which conversation opened.
  BXKAnnouncementView* conversationAnnouncement() const;
  // A resize or full-screen change of the window is settling; the rows are
  // rebuilt when it has.
  bool rebuildPending() const { return resizeSettle_.isActive(); }

 protected:
  void setupUi(QWidget* root) override;
  void viewDidLoad() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void connectButtons();
  // Tooltips and accessible names of the controls that show no words.
  void nameControls();
  void setupViewWithChannelType(BXCChannelType channelType);
  void setupChannelHeader();
  void setupIMHeader();
  // Asks the team's names as it is shown, and again each time they change.
  void showHeaderName();
  void announceOpenedName();
  // The view is there and not on its way out.
  bool viewAlive() const;
  int tableWidth();
  void windowDidResize();
  // Follows the resizes of the window that holds the view now.
  void followWindow();
  void showToast(const QString& text, bool failed);
  // What the newest row reads; none while arrived rows are still to be made.
  std::optional<QString> newestRowText() const;
  void messageArrived(const std::shared_ptr<BXCMessage>& message);
  // Opens `sceneID` as the side panel, `width` wide, after `configure`.
  void openPanel(const QString& sceneID, int width,
                 const std::function<void(ViewController&)>& configure);
  // Opens the upload sheet with `upload`; nothing without one.
  void openUploadSheet(std::optional<UploadPreparation> upload);
  void openContactsPopup();
  void closeContactsPopup();
  void saveDraft(const QString& text) const;
  // False when the message has no addressee, so the input keeps its text.
  bool sendMessage(const QString& text);

  std::unique_ptr<Ui::ChatViewController> ui_;
  QPointer<BXKTableView> chatTableView_;
  QPointer<ScrollRefreshScrollView> chatScrollView_;
  QPointer<QWidget> chatViewport_;
  QPointer<BXKTextView> chatInputView_;
  std::shared_ptr<ChatViewControllerBridge> bridge_;
  ChatSidePanel sidePanel_;
  std::unique_ptr<ChatRowsTable> rowsTable_;
  // The rows the table shows.
  ChatRows* const rows_;
  ChatVoicePlayer voicePlayer_;
  std::unique_ptr<ChatArrivalAnnouncement> arrivalAnnouncement_;
  QPointer<BXKAnnouncementView> conversationAnnouncement_;
  // The conversation just opened is still to be told by its name.
  bool announceName_ = false;

  BXCChannelType channelType_ = BXCChannelTypeNone;
  QString channelID_;
  std::shared_ptr<BXCIM> IM_;
  std::shared_ptr<BXCChannel> channel_;
  WeakDelegate<ChatViewControllerDelegate> delegate_;
  QRect popoverPositioningRect_;
  int popoverPreferredEdge_ = 1;
  bool hasLoaded_ = false;
  QTimer resizeSettle_;
  // Only its own resizes count: popups, menus and alerts are windows too.
  QPointer<QWidget> followedWindow_;
  std::unique_ptr<ChatUploader> uploader_;
  ScreenNotificationCenter::Token captureEndToken_;
  ScreenNotificationCenter::Token directMessageToken_;
  std::unique_ptr<SelectContactsViewController> contactsVC_;
  MentionMap postFormatDict_;
};

#endif  // BRIXO_APP_CHAT_CHAT_VIEW_CONTROLLER_H_
