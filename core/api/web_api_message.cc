/*
 * Fetches conversation pages, personal messages, mentions and unread counts, sends text messages
 * and clears unread marks. Replies are turned into Message models or unread data before the
 * completion runs, and failures pass the error with empty results. GetMessages splits this work
 * between two handlers because its pages can be large; the other calls use one.
 */
#include <memory>
#include <string>
#include <utility>

#include "core/api/web_api.h"
#include "core/chat/message.h"
#include "core/network/url_encoding.h"
#include "core/utils/log.h"

namespace brixo {

namespace {

constexpr char kMessagesPath[] = "/api/messages";

}  // namespace

WebApi::MessagePage WebApi::ReadMessagePage(const Json& data) {
  MessagePage page;
  page.messages = ReadModels<Message>(json::Array(data, "messages"));
  page.latest_id = json::Text(data, "latest_id");
  // The field is read as a number and any positive value means there is more: 1 or 25 gives true,
  // 0 gives false.
  page.more = json::Double(data, "more") > 0;
  return page;
}

void WebApi::GetMessages(const std::string& conversation_id, ChannelType type,
                         const std::string& latest_id, int32_t size,
                         MessagePageCompletion completion) {
  // A page can hold many thousands of messages: they are read on the worker.
  auto page = std::make_shared<MessagePage>();
  // The path is wrapped in std::string because two C strings cannot be joined with +.
  Request::ToTeam(HttpRequest::GET,
                  std::string(kMessagesPath) + "?ref_id=" + PercentEncode(conversation_id) +
                      "&ref_type=" + std::to_string(WireNumber(type)) +
                      "&latest_id=" + PercentEncode(latest_id) + "&size=" + std::to_string(size))
      .Send(
          [page](const WebApiReply& reply) {
            // Runs before the completion handler, which reads the same page. On failure the page
            // keeps its defaults and is not used.
            if (reply.ok()) *page = ReadMessagePage(reply.data);
          },
          [completion, page](const WebApiReply& reply) {
            if (!reply.ok()) {
              completion(false, reply.error, {}, "", false);
              return;
            }
            // Only the message list is moved, to avoid copying it. The page is spent afterwards,
            // so this handler must not deliver it twice.
            completion(true, "", std::move(page->messages), page->latest_id, page->more);
          });
}

void WebApi::GetAllMessages(int32_t size, int64_t from, int64_t to, MessagesCompletion completion) {
  Request::ToTeam(HttpRequest::GET, "/api/messages/personal?size=" + std::to_string(size) +
                                        "&from=" + std::to_string(from) +
                                        "&to=" + std::to_string(to))
      .Send([completion](const WebApiReply& reply) {
        if (!reply.ok()) {
          completion(false, reply.error, {});
          return;
        }
        // The reply holds messages in groups, so they are flattened into one list before the
        // models are read.
        completion(true, "", ReadModels<Message>(FlattenMessageGroups(reply.data)));
      });
}

void WebApi::GetMentionMessages(int32_t page, int32_t size, MentionMessagesCompletion completion) {
  Request::ToTeam(HttpRequest::GET, "/api/messages/mentions?page=" + std::to_string(page) +
                                        "&size=" + std::to_string(size))
      .Send([completion](const WebApiReply& reply) {
        if (!reply.ok()) {
          // As with entity lists, a total of -1 stands for failure and not for an empty result.
          completion(false, reply.error, {}, -1);
          return;
        }
        completion(true, "", ReadModels<Message>(json::Array(reply.data, "messages")),
                   json::Int32(reply.data, "total"));
      });
}

void WebApi::PutReadCursor(const std::string& conversation_id, ChannelType /*type*/,
                           int64_t /*read_timestamp*/, WebApiCompletion completion) {
  // The conversation id in the query is all that identifies what to clear; the request has no JSON
  // body.
  Request::ToTeam(HttpRequest::PUT,
                  "/api/messages/unread/clear?ref_id=" + PercentEncode(conversation_id))
      .Send(ReportOutcome(completion));
}

void WebApi::GetNumUnread(NumUnreadCompletion completion) {
  Request::ToTeam(HttpRequest::GET, "/api/messages/unread")
      .Send([completion](const WebApiReply& reply) {
        if (!reply.ok()) {
          completion(false, reply.error, {});
          return;
        }
        completion(true, "", ReadUnread(reply.data));
      });
}

void WebApi::PostTextMessage(const std::string& text, ChannelType type,
                             const std::string& conversation_id, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::POST, kMessagesPath)
      .WithJsonBody(
          {{"message", text}, {"ref_id", conversation_id}, {"ref_type", WireNumber(type)}})
      .Send([completion](const WebApiReply& reply) {
        // The body is logged for any reply that arrived, including an error reply. It goes through
        // "%s" because percent signs in message text would otherwise be taken as format
        // directives.
        if (reply.arrived) log("%s", reply.body.c_str());
        completion(reply.ok(), reply.error);
      });
}

}  // namespace brixo
