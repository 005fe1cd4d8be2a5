#ifndef BRIXO_APP_CHAT_CHAT_CELL_FACTORY_H_
#define BRIXO_APP_CHAT_CHAT_CELL_FACTORY_H_

#include <functional>
#include <memory>

#include "app/kit/Views/BXKTableRowView.h"

class BXCMessage;
class BXKChatData;
class ChatDateCellView;
class ChatTextCellView;

// Makes the message table's rows from their prototypes and fills a message
// row's sender line and avatar. A sender missing from the caches is asked of
// the service once for the factory's life; each answer reloads the table so
// the rows are built again from the caches.
class ChatCellFactory {
 public:
  using ReloadTable = std::function<void()>;

  explicit ChatCellFactory(ReloadTable reloadTable);
  ~ChatCellFactory();
  ChatCellFactory(const ChatCellFactory&) = delete;
  ChatCellFactory& operator=(const ChatCellFactory&) = delete;

  // _chatCellWithChatData:row:
  std::unique_ptr<BXKTableRowView> chatCellWithChatData(
      const std::shared_ptr<BXKChatData>& chatData);

  // The prototypes "chat_cell_view" and "chat_date_cell_view".
  static std::unique_ptr<ChatTextCellView> makeTextCell();
  static std::unique_ptr<ChatDateCellView> makeDateCell();

 private:
  struct Senders;

  void showSender(ChatTextCellView& cell, const BXCMessage& message);

  std::shared_ptr<Senders> senders_;
};

#endif  // BRIXO_APP_CHAT_CHAT_CELL_FACTORY_H_
