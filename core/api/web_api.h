#ifndef BRIXO_CORE_API_WEB_API_H_
#define BRIXO_CORE_API_WEB_API_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/api/web_api_types.h"
#include "core/channel/channel.h"
#include "core/chat/message.h"
#include "core/chat/star.h"
#include "core/entity/entity.h"
#include "core/network/http_request.h"
#include "core/user/menu.h"
#include "core/user/preference.h"
#include "core/user/session.h"
#include "core/user/session_user.h"
#include "core/user/user.h"
#include "core/utils/json.h"
#include "core/utils/json_writer.h"

namespace brixo {

class Call;
class CallingBill;
class Channel;
class Feedback;
class HttpResponse;
class IM;
class Message;
class Service;
class Team;
class Token;
class User;

// The service's REST endpoints, one operation per endpoint. Every operation
// returns at once and calls its completion (the last argument) exactly once,
// on the main queue, also when the request could not even be built.
// Each family of endpoints lives in its own source unit, named below.
class WebApi {
 public:
  template <typename Model>
  using Models = std::vector<std::unique_ptr<Model>>;

  using PermissionCompletion =
      std::function<void(bool success, const std::string& error, long long permission)>;
  using ClientVersionCompletion = std::function<void(
      bool success, long long code, long long version_code, const std::string& version_name,
      const std::string& desc, bool type_is_zero, long long type, const std::string& path,
      const std::string& error)>;
  using MiscInitDataCompletion = std::function<void(
      bool success, long long code, long long permission, long long timestamp,
      Models<User> new_members, Models<User> updated_members, Models<User> deleted_members,
      Models<Service> services, Models<Channel> channels, Models<IM> sessions,
      Models<Message> messages, UnreadMessageMap unread, const std::string& error)>;

  using TeamLiteCompletion =
      std::function<void(bool success, long long code, const std::string& team_id,
                         const std::string& team_name, const std::string& subdomain)>;
  using LoginCompletion = std::function<void(
      bool success, long long code, std::unique_ptr<Token> token, std::unique_ptr<User> me)>;
  using CodeCompletion = std::function<void(bool success, long long code)>;

  using TextCompletion =
      std::function<void(bool success, const std::string& error, const std::string& text)>;
  using DomainCheckCompletion =
      std::function<void(bool success, const std::string& error, bool taken)>;
  using CreateTeamCompletion =
      std::function<void(bool success, const std::string& error, std::unique_ptr<Team> team)>;

  using PreferenceCompletion = std::function<void(bool success, const std::string& error,
                                                  std::unique_ptr<Preference> preference)>;

  static WebApi* Api();
  static void PurgeApi();

  WebApi() = default;
  WebApi(const WebApi&) = delete;
  WebApi& operator=(const WebApi&) = delete;
  virtual ~WebApi() = default;

  // What GetMiscInitData reads from a reply's "data".
  struct MiscInitData {
    long long permission = 0;
    long long timestamp = 0;
    Models<User> new_members;
    Models<User> updated_members;
    Models<User> deleted_members;
    Models<Service> services;
    Models<Channel> channels;
    Models<IM> sessions;
    Models<Message> messages;
    UnreadMessageMap unread;
  };
  static MiscInitData ReadMiscInitData(const Json& data);

  // Start-up (web_api.cc). `timestamp` and `count` are not sent.
  void PostSendSmsSecurityCode(const std::string& mobile, SendSmsType type,
                               WebApiCompletion completion);
  void GetPermisson(PermissionCompletion completion);
  void GetClientVersion(ClientVersionCompletion completion);
  void GetMiscInitData(long long timestamp, int count, MiscInitDataCompletion completion);

  // Sign-in (web_api_login.cc). The typed subdomain must be one host-name
  // label; anything else is refused before sending.
  void GetTeamLiteBySubdomain(const std::string& subdomain, TeamLiteCompletion completion);
  void PostLoginRequest(const std::string& username, const std::string& password,
                        const std::string& team_id, const std::string& subdomain,
                        LoginCompletion completion);
  void PutInitPassword(const std::string& password, CodeCompletion completion);
  // The same before any session is current, with the sign-in reply's token.
  void PutInitPassword(const std::string& password, const std::string& subdomain,
                       const Token& token, CodeCompletion completion);
  void PostLogoutRequest(WebApiCompletion completion);

  // Sign-up (web_api_signup.cc).
  void PostApplySignupByMobile(const std::string& mobile, const std::string& security_code,
                               TextCompletion completion);
  void GetMobileNumberByToken(const std::string& signup_token, TextCompletion completion);
  void GetCheckDomainIsExist(const std::string& subdomain, DomainCheckCompletion completion);
  void PostCreateTeam(const std::string& subdomain, const std::string& owner_name,
                      const std::string& password, const std::string& team_name,
                      const std::string& signup_token, CreateTeamCompletion completion);

  // Remote push (web_api_push_client.cc).
  void RegisterForRemoteIosNotification(const std::string& device_token,
                                        WebApiCompletion completion);
  void UnregisterForRemoteIosNotification(const std::string& device_token,
                                          WebApiCompletion completion);

  // Feedback (web_api_report.cc); with a picture it goes to the file box.
  void PostFeedback(const Feedback& feedback, WebApiCompletion completion);
  void PostFeedback(const Feedback& feedback, const std::vector<uint8_t>& picture,
                    WebApiCompletion completion);

  // Preferences (web_api_preference.cc).
  void GetMyPreference(PreferenceCompletion completion);
  void PutShowNotificationPreviewText(bool show_preview, WebApiCompletion completion);
  void PutChangeNotificationType(Preference::PushNotificationType type,
                                 WebApiCompletion completion);
  void PutChangeChannelNotificationType(Preference::PushNotificationType type,
                                        const std::string& channel_id, WebApiCompletion completion);

  // ---- People, robot menus, avatar and phone; channels; direct messages.
  // Ids, names and numbers put into a path or query are percent-encoded.

  using UserCompletion =
      std::function<void(bool success, const std::string& error, std::unique_ptr<User> user)>;
  using TeamMembersCompletion =
      std::function<void(bool success, const std::string& error, Models<User> new_members,
                         Models<User> updated_members, Models<User> deleted_members)>;
  using PresenceMap = std::map<std::string, User::Status>;
  using PresenceCompletion =
      std::function<void(bool success, const std::string& error, PresenceMap presence)>;
  // Every failure reports `exists` true: taken unless the service said otherwise.
  using ExistsCompletion = std::function<void(bool success, const std::string& error, bool exists)>;
  using InviteCompletion =
      std::function<void(bool success, long long code, const std::string& error)>;
  using MenusCompletion =
      std::function<void(bool success, const std::string& error, std::vector<Menu> menus)>;
  using AvatarUploadCompletion =
      std::function<void(bool success, const std::string& key, const std::string& error)>;
  using ChannelCompletion =
      std::function<void(bool success, const std::string& error, std::unique_ptr<Channel> channel)>;
  using ChannelsCompletion =
      std::function<void(bool success, const std::string& error, Models<Channel> channels)>;
  using IMCompletion =
      std::function<void(bool success, const std::string& error, std::unique_ptr<IM> session)>;
  // The second and third lists are always empty.
  using IMsCompletion =
      std::function<void(bool success, const std::string& error, Models<IM> sessions,
                         Models<IM> second, Models<IM> third)>;

  // Users and team members (web_api_user.cc).
  void GetUserInfo(const std::string& uid, UserCompletion completion);
  void GetTeamMembers(long long timestamp, TeamMembersCompletion completion);
  void GetTeamMemberByUid(const std::string& uid, UserCompletion completion);
  void PutUser(const std::string& display_name, const std::string& title,
               WebApiCompletion completion);
  void GetUsersPresence(PresenceCompletion completion);
  void GetCheckUserIsExist(const std::string& name, ExistsCompletion completion);
  void GetCheckEmailOrMobileIsExist(const std::string& email_or_mobile,
                                    ExistsCompletion completion);
  void PostAddUser(const std::string& name, const std::string& password,
                   const std::string& email_or_mobile, WebApiCompletion completion);
  // The code is 200, the reply's code, or 0 when no reply came.
  void PutInviteMembersByEmails(const std::vector<std::string>& emails,
                                InviteCompletion completion);

  // Robot menus and the own avatar (web_api_user.cc). The menus' owner is
  // the reply's "uid". `size` is the picture's width and height.
  void GetRobotMenus(const std::string& robot_uid, MenusCompletion completion);
  void PostMenuAction(const std::string& service_id, const std::string& menu_id,
                      WebApiCompletion completion);
  void PostUploadUserAvatar(const std::vector<uint8_t>& picture, const std::string& extension,
                            double size, AvatarUploadCompletion completion);
  void PutSetUserAvatar(const std::string& avatar_key, WebApiCompletion completion);

  // The own phone (web_api_bind_phone.cc).
  void PutBindPhoneNumber(const std::string& mobile, const std::string& security_code,
                          WebApiCompletion completion);
  void GetCheckPhoneNumber(const std::string& mobile, ExistsCompletion completion);

  // Channels and private groups (web_api_channel.cc). `timestamp` is not
  // sent; `mine` lists the user's own channels instead of all.
  void PostCreateChannel(const std::string& name, const std::string& desc, Channel::Type type,
                         const std::vector<std::string>& member_uids, ChannelCompletion completion);
  void PutJoinChannel(const std::string& channel_id, WebApiCompletion completion);
  void GetChannels(long long timestamp, bool mine, ChannelsCompletion completion);
  void PutInviteToChannel(const std::string& channel_id, const std::string& uid,
                          WebApiCompletion completion);
  // An empty list sends nothing and fails with "INVALID_INPUT".
  void PutInviteToChannel(const std::string& channel_id, const std::vector<std::string>& uids,
                          WebApiCompletion completion);
  void PutLeaveChannel(const std::string& channel_id, WebApiCompletion completion);
  void PutArchiveChannel(const std::string& channel_id, WebApiCompletion completion);
  void PutEnableGroup(const std::string& group_id, WebApiCompletion completion);
  void PutDisableGroup(const std::string& group_id, WebApiCompletion completion);
  void PutStarChannel(const std::string& channel_id, WebApiCompletion completion);
  void PutUnstarChannel(const std::string& channel_id, WebApiCompletion completion);
  void DeleteChannel(const std::string& channel_id, WebApiCompletion completion);
  void PutEditChannel(const std::string& channel_id, const std::string& name,
                      const std::string& desc, WebApiCompletion completion);

  // Direct-message sessions (web_api_im.cc). `timestamp` is not sent.
  void PostNewIMRequest(const std::string& uid, IMCompletion completion);
  void GetIMs(long long timestamp, IMsCompletion completion);
  void DeleteIM(const std::string& session_id, WebApiCompletion completion);
  void ActiveExistingIM(const std::string& session_id, WebApiCompletion completion);
  void PutStarIM(const std::string& session_id, WebApiCompletion completion);
  void PutUnstarIM(const std::string& session_id, WebApiCompletion completion);

  // ---- End of people, channels and direct messages.
  // ---- Messages, search, stars, services, files and calls.

  using MessagePageCompletion =
      std::function<void(bool success, const std::string& error, Models<Message> messages,
                         const std::string& latest_id, bool more)>;
  using MessagesCompletion =
      std::function<void(bool success, const std::string& error, Models<Message> messages)>;
  using MentionMessagesCompletion = std::function<void(bool success, const std::string& error,
                                                       Models<Message> messages, int32_t total)>;
  using NumUnreadCompletion =
      std::function<void(bool success, const std::string& error, UnreadMessageMap unread)>;
  using SearchMessagesCompletion =
      std::function<void(bool success, const std::string& error, Models<Message> messages,
                         std::vector<std::string> tokens)>;
  using StarredItemsCompletion = std::function<void(bool success, const std::string& error,
                                                    Models<Star> stars, int32_t total)>;
  using ServicesCompletion =
      std::function<void(bool success, const std::string& error, Models<Service> services)>;
  using ServiceCompletion =
      std::function<void(bool success, const std::string& error, std::unique_ptr<Service> service)>;
  using EntitiesCompletion = std::function<void(bool success, const std::string& error,
                                                Models<Entity> entities, int32_t total)>;
  using EntityCompletion =
      std::function<void(bool success, const std::string& error, std::unique_ptr<Entity> entity)>;
  using SessionUsersCompletion = std::function<void(bool success, const std::string& error,
                                                    std::vector<SessionUser> participants)>;
  using CallHistoryCompletion = std::function<void(
      bool success, const std::string& error, Models<Call> calls, std::vector<Session> sessions)>;
  using CallCompletion =
      std::function<void(bool success, const std::string& error, std::unique_ptr<Call> call)>;
  using MissedCallCountCompletion =
      std::function<void(bool success, const std::string& error, int32_t count)>;
  using CallingBillCompletion = std::function<void(bool success, const std::string& error,
                                                   std::unique_ptr<CallingBill> bill)>;

  // What GetMessages reads from a reply's "data".
  struct MessagePage {
    Models<Message> messages;
    std::string latest_id;
    bool more = false;
  };
  static MessagePage ReadMessagePage(const Json& data);

  // Messages (web_api_message.cc). Ids go into addresses percent-encoded.
  void GetMessages(const std::string& conversation_id, ChannelType type,
                   const std::string& latest_id, int32_t size, MessagePageCompletion completion);
  void GetAllMessages(int32_t size, int64_t from, int64_t to, MessagesCompletion completion);
  void GetMentionMessages(int32_t page, int32_t size, MentionMessagesCompletion completion);
  // Only the conversation id is sent.
  void PutReadCursor(const std::string& conversation_id, ChannelType type, int64_t read_timestamp,
                     WebApiCompletion completion);
  void GetNumUnread(NumUnreadCompletion completion);
  void PostTextMessage(const std::string& text, ChannelType type,
                       const std::string& conversation_id, WebApiCompletion completion);

  // Search (web_api_search.cc).
  void GetSearchMessages(const std::string& keyword, const std::string& conversation_id,
                         int32_t page, int32_t size, SearchMessagesCompletion completion);

  // Stars (web_api_star.cc): "/api/favorite" stars, "/api/favorites" lists.
  void GetStarredItems(int32_t page, int32_t size, StarredItemsCompletion completion);
  void PostToStarItem(Star::Type kind, const std::string& id, WebApiCompletion completion);
  void DeleteStarredItem(const std::string& star_id, WebApiCompletion completion);
  void DeleteStarredMessage(const std::string& message_id, WebApiCompletion completion);

  // Integration services (web_api_service.cc).
  void GetServices(ServicesCompletion completion);
  void GetServiceByServiceId(const std::string& service_id, ServiceCompletion completion);

  // Files (web_api_entity.cc).
  void GetEntities(const std::string& creator_id, Entity::Type kind, int32_t page, int32_t size,
                   EntitiesCompletion completion);
  void GetEntitiesByChannelId(const std::string& conversation_id, ChannelType conversation_type,
                              Entity::Type kind, const std::string& creator_id, int32_t page,
                              int32_t size, EntitiesCompletion completion);
  void PostCommentForEntity(const std::string& comment, const std::string& entity_id,
                            WebApiCompletion completion);
  void GetEntityById(const std::string& entity_id, EntityCompletion completion);
  void PostUploadedEntityInfo(const std::string& conversation_id, ChannelType conversation_type,
                              const std::string& title, const std::string& ext, int64_t size,
                              const std::string& path, WebApiCompletion completion);
  // Fails with "Share Failed" unless "data" is true.
  void PutSharedEntity(const std::string& entity_id, const std::string& conversation_id,
                       ChannelType conversation_type, WebApiCompletion completion);
  void DeleteEntity(const std::string& entity_id, WebApiCompletion completion);

  // Calls (web_api_call.cc). The two deletions also succeed on code 404.
  void PostMakeCall(const std::vector<std::string>& uids, const std::vector<std::string>& phones,
                    bool is_group, TextCompletion completion);
  void PutInviteToTalk(const std::string& session_id, const std::vector<std::string>& uids,
                       const std::vector<std::string>& phones, WebApiCompletion completion);
  void DeleteCallById(const std::string& session_id, WebApiCompletion completion);
  void GetSessionStatusByID(const std::string& session_id, SessionUsersCompletion completion);
  void GetRecentCallingHistory(CallHistoryCompletion completion);
  void GetCallDetailById(const std::string& record_id, CallCompletion completion);
  void DeleteCallHistoryById(const std::string& record_id, WebApiCompletion completion);
  void GetMissedCallCount(MissedCallCountCompletion completion);
  void PutClearAllMissedCallCount(WebApiCompletion completion);
  void GetMyCallingBill(CallingBillCompletion completion);
  void PostNotifyToBindPhoneNumber(const std::vector<std::string>& uids,
                                   WebApiCompletion completion);

  // The one envelope reader, also for the transport's file-box replies.
  static WebApiReply ReadEnvelope(const HttpResponse& response);
  // The two halves of ReadEnvelope: parsing touches nothing shared and runs
  // on the request's worker; the code's text is named on the main queue.
  static WebApiReply ParseEnvelope(const HttpResponse& response);
  static void NameReplyCode(WebApiReply* reply);

 private:
  using ReplyHandler = std::function<void(const WebApiReply& reply)>;

  // Texts joined by "," with nothing around them; none gives "".
  static std::string JoinWithCommas(const std::vector<std::string>& texts);
  // The handler of an existence check: "data" as a boolean, true on failure.
  static std::function<void(const WebApiReply& reply)> ReportExists(ExistsCompletion completion);

  // The one request builder. A factory picks host and header set; the
  // request then gets its body and is sent. A request that cannot be built
  // (no session, no settings, a bad subdomain) keeps the first reason and
  // is never sent; its handler still runs once, on the main queue.
  class Request {
   public:
    // The current team's host, signed for the current session.
    static Request ToTeam(HttpRequest::Type type, const std::string& path);
    // The current team's host, "Content-type" only.
    static Request ToTeamUnsigned(HttpRequest::Type type, const std::string& path);
    // The service's base host, "Content-type" only.
    static Request ToBase(HttpRequest::Type type, const std::string& path);
    // The host of a subdomain the user typed, "Content-type" only.
    static Request ToSubdomain(const std::string& subdomain, HttpRequest::Type type,
                               const std::string& path);
    // The host of a typed subdomain, signed for `token`.
    static Request ToSubdomainSignedFor(const Token& token, const std::string& subdomain,
                                        HttpRequest::Type type, const std::string& path);
    // The file box, a signed multipart upload.
    static Request ToBox(const std::string& path);

    Request(Request&&) = default;
    Request& operator=(Request&&) = default;
    ~Request();

    Request& WithJsonBody(const Json& body);
    Request& WithMultipartBody(std::vector<uint8_t> body, const std::string& boundary);
    // Adds a header unless one of that name is there already.
    Request& WithHeader(const std::string& name, const std::string& value);
    Request& WithoutHeaders();
    // Keeps the first reason given.
    Request& RefuseWith(const std::string& problem);
    // Sends with another method than the one signed for.
    Request& SentAs(HttpRequest::Type type);

    // Sends the request, or reports why it cannot; the request is spent.
    void Send(ReplyHandler handler);
    // As Send, with `read` given the reply on the request's worker before
    // `handler` gets it on the main queue: models are read there from a
    // reply of many megabytes. `read` touches only what it was handed;
    // `handler` then gets the reply without its data and body.
    void Send(ReplyHandler read, ReplyHandler handler);

   private:
    Request(std::unique_ptr<HttpRequest> request, std::string problem);
    static Request ToUrl(std::unique_ptr<HttpRequest> request, std::string problem,
                         HttpRequest::Type type, const std::string& url);

    std::unique_ptr<HttpRequest> request_;
    std::string problem_;
  };

  // The handler of an operation that reads no data: (success, error).
  static ReplyHandler ReportOutcome(WebApiCompletion completion);

  // A model from one JSON element, read from the parsed value.
  template <typename Model>
  static std::unique_ptr<Model> ReadModel(const Json& value) {
    auto model = std::make_unique<Model>();
    model->InitWithJsonValue(value);
    return model;
  }
  // One model per element, in the array's order; none when not an array.
  template <typename Model>
  static Models<Model> ReadModels(const Json& array) {
    Models<Model> models;
    if (!array.is_array()) return models;
    for (const Json& element : array) models.push_back(ReadModel<Model>(element));
    return models;
  }

  // Every element of every inner "messages" array, outer order first.
  static Json FlattenMessageGroups(const Json& groups);
  // "ref_id" -> ("show", "unread"); the first entry of an id wins.
  static UnreadMessageMap ReadUnread(const Json& entries);
  // The handler of an operation whose one result is the model in "data":
  // null on failure; a missing "data" reads as a model with empty fields.
  template <typename Model>
  static ReplyHandler ReportModel(
      std::function<void(bool, const std::string&, std::unique_ptr<Model>)> completion) {
    return [completion = std::move(completion)](const WebApiReply& reply) {
      completion(reply.ok(), reply.error, reply.ok() ? ReadModel<Model>(reply.data) : nullptr);
    };
  }
  // The handler of both file listings.
  static ReplyHandler ReadEntityList(EntitiesCompletion completion);
  // Like ReadModels, leaving out the elements the model's reader refuses.
  template <typename Model>
  static Models<Model> ReadReadableModels(const Json& array) {
    Models<Model> models;
    if (!array.is_array()) return models;
    for (const Json& element : array) {
      auto model = std::make_unique<Model>();
      if (model->InitWithJsonValue(element)) models.push_back(std::move(model));
    }
    return models;
  }
};

}  // namespace brixo

#endif  // BRIXO_CORE_API_WEB_API_H_
