#ifndef BRIXO_APP_CHAT_CHAT_CELL_FACTORY_H_
#define BRIXO_APP_CHAT_CHAT_CELL_FACTORY_H_

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "app/kit/Views/BXKTableRowView.h"

class BXCMessage;
class BXKChatData;
class ChatDateCellView;
class ChatTextCellView;

// Makes the message table's rows from their prototypes and fills a message
// row's sender line and avatar. Senders are read from the caches once and
// kept in memory, so making a row reads no cache; lookUpSenders reads a
// batch's senders again. A sender missing from the caches is asked of the
// service when a row of it is made: once while the question is open, and
// after a failure again only once the retry interval has passed. Each
// answer reloads the table so the rows show the sender.
class ChatCellFactory {
 public:
  using ReloadTable = std::function<void()>;

  static constexpr std::chrono::milliseconds kSenderRetryInterval{60000};

  explicit ChatCellFactory(ReloadTable reloadTable);
  ~ChatCellFactory();
  ChatCellFactory(const ChatCellFactory&) = delete;
  ChatCellFactory& operator=(const ChatCellFactory&) = delete;

  // _chatCellWithChatData:row:
  std::unique_ptr<BXKTableRowView> chatCellWithChatData(
      const std::shared_ptr<BXKChatData>& chatData);

  // Reads the senders of `messages` from the caches, once each.
  void lookUpSenders(const std::vector<std::shared_ptr<BXCMessage>>& messages);
  void setSenderRetryInterval(std::chrono::milliseconds interval);

  // The prototypes "chat_cell_view" and "chat_date_cell_view".
  static std::unique_ptr<ChatTextCellView> makeTextCell();
  static std::unique_ptr<ChatDateCellView> makeDateCell();

 private:
  struct Senders;

  void showSender(ChatTextCellView& cell, const BXCMessage& message);
  void askForSender(const BXCMessage& message);

  std::shared_ptr<Senders> senders_;
};

#endif  // BRIXO_APP_CHAT_CHAT_CELL_FACTORY_H_
