/*
 * Builds the team requests for channels and groups: creating, listing, joining, inviting, editing,
 * archiving, deleting and so on. A method sets up a Request in one chain and gives Send a handler
 * that later turns the reply into the caller's completion. Calls that need only success or an
 * error use ReportOutcome, while creating and listing also read models out of reply.data. Ids
 * enter the URL through ChannelPath, and no state is kept here between calls.
 */
#include <memory>
#include <string>
#include <vector>

#include "core/api/web_api.h"
#include "core/network/http_utils.h"
#include "core/network/url_encoding.h"

namespace brixo {

namespace {

// "/api/channels/" + the encoded id + `action` ("" or "/join", ...).
std::string ChannelPath(const std::string& channel_id, const char* action = "") {
  // Only the id is encoded. The action is appended as it stands, so its slash still separates path
  // parts: id "c1" with "/join" gives "/api/channels/c1/join".
  return "/api/channels/" + PercentEncode(channel_id) + action;
}

// One id goes as "uid", more as the array "uids".
Json InviteBody(const std::vector<std::string>& uids) {
  // front() needs an element, which the size test guarantees. An empty list falls through to the
  // array form below.
  if (uids.size() == 1) return {{"uid", uids.front()}};
  return {{"uids", uids}};
}

}  // namespace

void WebApi::PostCreateChannel(const std::string& name, const std::string& desc, Channel::Type type,
                               const std::vector<std::string>& member_uids,
                               ChannelCompletion completion) {
  Request::ToTeam(HttpRequest::POST, "/api/channel")
      .WithJsonBody({{"default_uids", JoinWithCommas(member_uids)},
                     {"desc", desc},
                     {"name", name},
                     {"visibility", static_cast<int32_t>(type)}})
      .Send([completion](const WebApiReply& reply) {
        // The model is read only from a good reply; after a failure the completion gets a null
        // pointer next to the error.
        completion(reply.ok(), reply.error, reply.ok() ? ReadModel<Channel>(reply.data) : nullptr);
      });
}

void WebApi::PutJoinChannel(const std::string& channel_id, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::PUT, ChannelPath(channel_id, "/join"))
      .Send(ReportOutcome(completion));
}

void WebApi::GetChannels(long long /*timestamp*/, bool mine, ChannelsCompletion completion) {
  // Hundreds of channels with their members are read on the request's worker.
  auto channels = std::make_shared<Models<Channel>>();
  Request::ToTeam(HttpRequest::GET, mine ? "/api/channels?filter=me" : "/api/channels?filter=all")
      .Send(
          [channels](const WebApiReply& reply) {
            // This handler must finish before the next one takes the list. Both hold the
            // shared_ptr, so the list lives as long as either of them, and a failed reply leaves
            // it empty.
            if (reply.ok()) *channels = ReadModels<Channel>(reply.data);
          },
          [channels, completion](const WebApiReply& reply) {
            // Moving the list out spares a copy but empties the shared one, so it can be delivered
            // only once.
            completion(reply.ok(), reply.error,
                       reply.ok() ? std::move(*channels) : Models<Channel>());
          });
}

void WebApi::PutInviteToChannel(const std::string& channel_id, const std::string& uid,
                                WebApiCompletion completion) {
  // Naming the vector type picks the list overload, where a single element is sent as "uid".
  PutInviteToChannel(channel_id, std::vector<std::string>{uid}, std::move(completion));
}

void WebApi::PutInviteToChannel(const std::string& channel_id, const std::vector<std::string>& uids,
                                WebApiCompletion completion) {
  Request request = Request::ToTeam(HttpRequest::PUT, ChannelPath(channel_id, "/invite"));
  if (uids.empty()) {
    // There is no early return: the chain below still runs, so the completion is handed to Send
    // for a refused request too.
    request.RefuseWith(HttpUtils::SharedUtils()->ErrorMessageFromStateCode(kReplyCodeInvalidInput));
  }
  request.WithJsonBody(InviteBody(uids)).Send(ReportOutcome(completion));
}

void WebApi::PutLeaveChannel(const std::string& channel_id, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::PUT, ChannelPath(channel_id, "/leave"))
      .Send(ReportOutcome(completion));
}

void WebApi::PutArchiveChannel(const std::string& channel_id, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::PUT, ChannelPath(channel_id, "/archive"))
      .Send(ReportOutcome(completion));
}

void WebApi::PutEnableGroup(const std::string& group_id, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::PUT, ChannelPath(group_id, "/active"))
      .Send(ReportOutcome(completion));
}

void WebApi::PutDisableGroup(const std::string& group_id, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::PUT, ChannelPath(group_id, "/disable"))
      .Send(ReportOutcome(completion));
}

void WebApi::PutStarChannel(const std::string& channel_id, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::PUT, ChannelPath(channel_id, "/star"))
      .Send(ReportOutcome(completion));
}

void WebApi::PutUnstarChannel(const std::string& channel_id, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::PUT, ChannelPath(channel_id, "/unstar"))
      .Send(ReportOutcome(completion));
}

void WebApi::DeleteChannel(const std::string& channel_id, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::DELETE, ChannelPath(channel_id)).Send(ReportOutcome(completion));
}

void WebApi::PutEditChannel(const std::string& channel_id, const std::string& name,
                            const std::string& desc, WebApiCompletion completion) {
  // DeleteChannel uses this same path without an action; only the HTTP method tells the two apart.
  Request::ToTeam(HttpRequest::PUT, ChannelPath(channel_id))
      .WithJsonBody({{"desc", desc}, {"name", name}})
      .Send(ReportOutcome(completion));
}

}  // namespace brixo
