#ifndef BRIXO_CORE_API_WEB_API_H_
#define BRIXO_CORE_API_WEB_API_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/api/web_api_types.h"
#include "core/network/http_request.h"
#include "core/user/preference.h"
#include "core/utils/json.h"
#include "core/utils/json_writer.h"

namespace brixo {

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

 private:
  using ReplyHandler = std::function<void(const WebApiReply& reply)>;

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

    // Sends the request, or reports why it cannot; the request is spent.
    void Send(ReplyHandler handler);

   private:
    Request(std::unique_ptr<HttpRequest> request, std::string problem);
    static Request ToUrl(std::unique_ptr<HttpRequest> request, std::string problem,
                         HttpRequest::Type type, const std::string& url);

    std::unique_ptr<HttpRequest> request_;
    std::string problem_;
  };

  // The one envelope reader.
  static WebApiReply ReadEnvelope(const HttpResponse& response);
  // The handler of an operation that reads no data: (success, error).
  static ReplyHandler ReportOutcome(WebApiCompletion completion);

  // A model from one JSON element, written back to text for its reader.
  template <typename Model>
  static std::unique_ptr<Model> ReadModel(const Json& value) {
    auto model = std::make_unique<Model>();
    model->InitWithJsonOrDie(json::Write(value));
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
};

}  // namespace brixo

#endif  // BRIXO_CORE_API_WEB_API_H_
