/*
 * Builds the web API's requests, sends them and turns the replies into typed results for
 * completions. A Request starts from one of the To... functions, which pick host and headers,
 * passes through the With... steps and ends in Send. A request that cannot be made carries a
 * problem text instead, the steps then do nothing, and Send reports the text through the same
 * handler. Replies are unpacked by ParseEnvelope on the request's worker, optionally reduced there
 * by a read step, and given their error text by NameReplyCode on the main queue before the handler
 * runs.
 */
#include "core/api/web_api.h"

#include <climits>
#include <utility>

#include "core/channel/channel.h"
#include "core/chat/message.h"
#include "core/im/im.h"
#include "core/network/http_client.h"
#include "core/network/http_response.h"
#include "core/network/http_utils.h"
#include "core/network/url_encoding.h"
#include "core/service/service.h"
#include "core/user/token.h"
#include "core/user/user.h"
#include "core/utils/commons.h"
#include "core/utils/first_use.h"
#include "core/utils/main_queue.h"

namespace brixo {

namespace {

constexpr char kContentType[] = "Content-type";
constexpr char kJsonContentType[] = "application/json";
constexpr char kErrorBadSubdomain[] = "invalid team subdomain";

FirstUse<WebApi>& ApiSlot() {
  // A function-local static is built on the first call, so the slot does not depend on the order
  // in which files initialise their globals.
  static FirstUse<WebApi> api;
  return api;
}

std::unique_ptr<HttpRequest> JsonTypedRequest() {
  auto request = std::make_unique<HttpRequest>();
  request->AddValueToHttpHeaderField(kContentType, kJsonContentType);
  return request;
}

// "code" as a number that fits the reply-code texts; anything else is 0.
int64_t ReplyCode(const Json& body) {
  const Json* code = json::Member(body, kJsonKeyState);
  if (code == nullptr || !code->is_number()) return 0;
  // NameReplyCode narrows the code to int. Without the range test, 4294967297 would narrow to 1
  // and pick up the text of another code.
  const int64_t value = json::AsInt64(*code);
  return value < INT_MIN || value > INT_MAX ? 0 : value;
}

}  // namespace

WebApi* WebApi::Api() { return ApiSlot().Get(); }

void WebApi::PurgeApi() { ApiSlot().Reset(); }

// Groups holding the messages [a, b] and [c] become [a, b, c], in that order; input that is no
// array gives an empty array.
Json WebApi::FlattenMessageGroups(const Json& groups) {
  Json flat = Json::array();
  if (!groups.is_array()) return flat;
  for (const Json& group : groups) {
    for (const Json& element : json::Array(group, "messages")) flat.push_back(element);
  }
  return flat;
}

UnreadMessageMap WebApi::ReadUnread(const Json& entries) {
  UnreadMessageMap unread;
  if (!entries.is_array()) return unread;
  for (const Json& entry : entries) {
    // emplace keeps the first counters of an id.
    unread.emplace(json::Text(entry, "ref_id"),
                   UnreadMessage{json::Int32(entry, "show"), json::Int32(entry, "unread")});
  }
  return unread;
}

// ---- Request builder

WebApi::Request::Request(std::unique_ptr<HttpRequest> request, std::string problem)
    : request_(std::move(request)), problem_(std::move(problem)) {}

WebApi::Request::~Request() = default;

WebApi::Request WebApi::Request::ToUrl(std::unique_ptr<HttpRequest> request, std::string problem,
                                       HttpRequest::Type type, const std::string& url) {
  // A null request is passed on as it is, together with the problem that explains it.
  if (request) {
    request->type = type;
    request->url = url;
  }
  return Request(std::move(request), std::move(problem));
}

WebApi::Request WebApi::Request::ToTeam(HttpRequest::Type type, const std::string& path) {
  const HttpUtils* utils = HttpUtils::SharedUtils();
  std::string problem;
  auto request = utils->GenBaseRequestForCurrentTeam(type, &problem);
  // The address is asked for only once a request exists, so an earlier problem text is not
  // overwritten. An empty address must refuse the request, or the bare path would be sent as its
  // URL.
  const std::string base_url = request ? utils->BaseUrlForCurrentTeam() : std::string();
  if (request && base_url.empty()) {
    request.reset();
    problem = kErrorNotSignedIn;
  }
  return ToUrl(std::move(request), std::move(problem), type, base_url + path);
}

WebApi::Request WebApi::Request::ToTeamUnsigned(HttpRequest::Type type, const std::string& path) {
  // Uses the current team's address without its base request, so the JSON content type is the one
  // header set here.
  const std::string base_url = HttpUtils::SharedUtils()->BaseUrlForCurrentTeam();
  if (base_url.empty()) return Request(nullptr, kErrorNotSignedIn);
  return ToUrl(JsonTypedRequest(), "", type, base_url + path);
}

WebApi::Request WebApi::Request::ToBase(HttpRequest::Type type, const std::string& path) {
  return ToUrl(JsonTypedRequest(), "", type, "https://" + BASE_DOMAIN() + path);
}

WebApi::Request WebApi::Request::ToSubdomain(const std::string& subdomain, HttpRequest::Type type,
                                             const std::string& path) {
  // The subdomain becomes part of the host name. A slash in it would end the host early, so it has
  // to be a single DNS label.
  if (!IsDnsLabel(subdomain)) return Request(nullptr, kErrorBadSubdomain);
  return ToUrl(JsonTypedRequest(), "", type, "https://" + subdomain + "." + BASE_DOMAIN() + path);
}

WebApi::Request WebApi::Request::ToSubdomainSignedFor(const Token& token,
                                                      const std::string& subdomain,
                                                      HttpRequest::Type type,
                                                      const std::string& path) {
  if (!IsDnsLabel(subdomain)) return Request(nullptr, kErrorBadSubdomain);
  std::string problem;
  // Signs with the token passed in, not with the current team's, so it can serve a team that is
  // not the current one.
  auto request = HttpUtils::SharedUtils()->GenBaseRequest(SigningKey{token.token(), token.secret()},
                                                          type, &problem);
  return ToUrl(std::move(request), std::move(problem), type,
               "https://" + subdomain + "." + BASE_DOMAIN() + path);
}

WebApi::Request WebApi::Request::ToBox(const std::string& path) {
  std::string problem;
  auto request =
      HttpUtils::SharedUtils()->GenBaseRequestForCurrentTeam(HttpRequest::UPLOAD, &problem);
  return ToUrl(std::move(request), std::move(problem), HttpRequest::UPLOAD, BETA_BOX_URL() + path);
}

WebApi::Request& WebApi::Request::WithJsonBody(const Json& body) {
  if (request_) request_->body = json::Write(body);
  return *this;
}

WebApi::Request& WebApi::Request::WithMultipartBody(std::vector<uint8_t> body,
                                                    const std::string& boundary) {
  if (!request_) return *this;
  request_->SetValueForHttpHeaderField(kContentType, "multipart/form-data; boundary=" + boundary);
  // The size must be taken before the body is moved into the request below.
  request_->SetValueForHttpHeaderField("Content-Length", std::to_string(body.size()));
  request_->raw_body = std::move(body);
  return *this;
}

WebApi::Request& WebApi::Request::WithHeader(const std::string& name, const std::string& value) {
  if (request_) request_->AddValueToHttpHeaderField(name, value);
  return *this;
}

WebApi::Request& WebApi::Request::WithoutHeaders() {
  // Drops what the To... function set as well, content type included, so headers meant to stay
  // must be added after this call.
  if (request_) request_->header_fields.clear();
  return *this;
}

WebApi::Request& WebApi::Request::RefuseWith(const std::string& problem) {
  // The first problem wins: a request already refused keeps its own text.
  if (request_) {
    request_.reset();
    problem_ = problem;
  }
  return *this;
}

WebApi::Request& WebApi::Request::SentAs(HttpRequest::Type type) {
  // Changes the type alone; the URL and the headers made for the earlier type stay.
  if (request_) request_->type = type;
  return *this;
}

void WebApi::Request::Send(ReplyHandler handler) { Send(nullptr, std::move(handler)); }

// With a read step, the handler gets a reply whose data and body are already emptied, so read must
// keep what is needed later. It runs on the worker and is not called for a refused request. Send
// moves the request out, so a Request can be sent once.
void WebApi::Request::Send(ReplyHandler read, ReplyHandler handler) {
  if (!request_) {
    WebApiReply reply;
    reply.error = problem_;
    // Posted, not called directly, so a refused request also answers after Send has returned, as
    // the caller expects of a sent one.
    MainQueue::Post([handler = std::move(handler), reply = std::move(reply)] { handler(reply); });
    return;
  }
  // The reply is parsed on the request's worker; the handler runs on the
  // main queue.
  auto reply = std::make_shared<WebApiReply>();
  HttpClient::SharedClient()->Send(
      std::move(request_),
      [reply, read = std::move(read)](const HttpResponse& response) {
        *reply = ParseEnvelope(response);
        // Without a read step the data and body stay in the reply for the handler.
        if (!read) return;
        read(*reply);
        // Freed here too: tens of thousands of values take a while to free.
        reply->data = Json();
        reply->body.clear();
        reply->body.shrink_to_fit();
      },
      [reply, handler = std::move(handler)](std::unique_ptr<HttpResponse>) {
        // The text for a reply code is filled in here, so a read step sees the code but not yet
        // its message.
        NameReplyCode(reply.get());
        handler(*reply);
      });
}

// ---- Envelope reader

WebApiReply WebApi::ReadEnvelope(const HttpResponse& response) {
  WebApiReply reply = ParseEnvelope(response);
  NameReplyCode(&reply);
  return reply;
}

WebApiReply WebApi::ParseEnvelope(const HttpResponse& response) {
  WebApiReply reply;
  reply.status = response.status;
  reply.refusal = response.refusal;
  // No usable response: the client's error text is kept, and since arrived is not set,
  // NameReplyCode will not replace it.
  if (!response.ok) {
    reply.error = response.error;
    return reply;
  }
  reply.arrived = true;
  reply.body = response.body;
  // A body that is not JSON becomes null, which yields code 0 and leaves the data unset; the raw
  // text stays in reply.body.
  Json body = json::ParseOrNull(response.body);
  reply.code = ReplyCode(body);
  // Moved, not copied: a start-up reply's data is most of its megabytes.
  if (body.is_object()) {
    const auto data = body.find(kJsonKeyData);
    if (data != body.end()) reply.data = std::move(*data);
  }
  return reply;
}

void WebApi::NameReplyCode(WebApiReply* reply) {
  if (reply->arrived && reply->code != kReplyCodeOk) {
    // The cast loses nothing, as ReplyCode has already turned values outside the int range into 0.
    reply->error =
        HttpUtils::SharedUtils()->ErrorMessageFromStateCode(static_cast<int>(reply->code));
  }
}

WebApi::ReplyHandler WebApi::ReportOutcome(WebApiCompletion completion) {
  return [completion = std::move(completion)](const WebApiReply& reply) {
    completion(reply.ok(), reply.error);
  };
}

// ---- Start-up endpoints

void WebApi::PostSendSmsSecurityCode(const std::string& mobile, SendSmsType type,
                                     WebApiCompletion completion) {
  constexpr char kPath[] = "/api/sms/security/code/send";
  // Signup goes to the base domain and needs no team. The other types go to the current team's
  // host and are refused with the not-signed-in text when there is none.
  Request request = type == kSendSmsTypeSignup ? Request::ToBase(HttpRequest::POST, kPath)
                                               : Request::ToTeamUnsigned(HttpRequest::POST, kPath);
  request.WithJsonBody({{"mobile", mobile}, {"type", static_cast<int32_t>(type)}})
      .Send(ReportOutcome(completion));
}

void WebApi::GetPermisson(PermissionCompletion completion) {
  Request::ToTeam(HttpRequest::GET, "/api/team/permission")
      .Send([completion](const WebApiReply& reply) {
        // The reply's data is the number itself, not an object; -1 stands for a failed call.
        completion(reply.ok(), reply.error, reply.ok() ? json::AsInt64(reply.data) : -1);
      });
}

void WebApi::GetClientVersion(ClientVersionCompletion completion) {
  Request::ToBase(HttpRequest::GET, "/api/mobile/version/check?type=mac")
      .Send([completion](const WebApiReply& reply) {
        if (!reply.ok()) {
          completion(false, reply.CodeOrStatus(), 0, "", "", false, 0, "", reply.error);
          return;
        }
        const Json& data = reply.data;
        const int64_t type = json::Int64(data, "type");
        // The flag after the description is derived from the type: type 0 passes true and 0, type
        // 2 passes false and 2.
        completion(true, reply.code, json::Int64(data, "version_code"),
                   json::Text(data, "version_name"), json::Text(data, "desc"), type == 0, type,
                   json::Text(data, "path"), "");
      });
}

void WebApi::GetMiscInitData(long long /*timestamp*/, int /*count*/,
                             MiscInitDataCompletion completion) {
  // A team of thousands is read on the request's worker.
  auto read = std::make_shared<MiscInitData>();
  // The timestamp and count are not sent; the path is the same for every call.
  Request::ToTeam(HttpRequest::GET, "/api/mobile/team/misc")
      .Send(
          [read](const WebApiReply& reply) {
            // Filled on the worker and emptied by the handler on the main queue; both lambdas
            // share ownership, so the lists outlive the worker's step. On failure it stays at its
            // defaults and goes unused.
            if (reply.ok()) *read = ReadMiscInitData(reply.data);
          },
          [read, completion](const WebApiReply& reply) {
            if (!reply.ok()) {
              completion(false, reply.CodeOrStatus(), 0, 0, {}, {}, {}, {}, {}, {}, {}, {},
                         reply.error);
              return;
            }
            MiscInitData& init = *read;
            // The lists are moved out, which is fine because the handler is the last to use them.
            completion(true, reply.code, init.permission, init.timestamp,
                       std::move(init.new_members), std::move(init.updated_members),
                       std::move(init.deleted_members), std::move(init.services),
                       std::move(init.channels), std::move(init.sessions), std::move(init.messages),
                       std::move(init.unread), "");
          });
}

WebApi::MiscInitData WebApi::ReadMiscInitData(const Json& data) {
  const Json& members = json::Object(data, "members");
  MiscInitData init;
  init.permission = json::Int64(data, "permission");
  init.timestamp = json::Int64(data, "timestamp");
  init.new_members = ReadModels<User>(json::Array(members, "new"));
  init.updated_members = ReadModels<User>(json::Array(members, "updated"));
  init.deleted_members = ReadModels<User>(json::Array(members, "deleted"));
  init.services = ReadModels<Service>(json::Array(data, "services"));
  init.channels = ReadModels<Channel>(json::Array(data, "channels"));
  init.sessions = ReadModels<IM>(json::Array(data, "sessions"));
  // Messages arrive in groups and are flattened into one array first, since ReadModels is given a
  // single list of elements.
  init.messages = ReadModels<Message>(FlattenMessageGroups(json::Array(data, "messages")));
  init.unread = ReadUnread(json::Array(data, "unread"));
  return init;
}

}  // namespace brixo
