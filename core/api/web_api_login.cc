/*
 * Handles signing in and out, looking up a team by subdomain and setting a first password. Sign-in
 * goes to a named subdomain with headers and a signature set here, and its reply yields both a
 * Token and a User. The first password can be set through the usual team request or with a token
 * and subdomain given by the caller; both ways end in CompleteInitPassword.
 */
#include <memory>
#include <string>
#include <utility>

#include "core/api/web_api.h"
#include "core/network/http_utils.h"
#include "core/user/token.h"
#include "core/user/user.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "core/utils/md5.h"
#include "core/utils/web_api_setting.h"

namespace brixo {

namespace {

constexpr char kInitPasswordPath[] = "/api/user/password/init";
// What the first password passes when no reply came.
constexpr long long kInitPasswordNoReply = 8013;
// A sign-in that succeeds for an account still without a password.
constexpr int64_t kReplyCodeNoPassword = 201;

void CompleteInitPassword(const WebApi::CodeCompletion& completion, const WebApiReply& reply) {
  if (reply.ok()) {
    completion(true, reply.code);
  } else {
    // The reply's code is used only if a reply arrived; otherwise the caller gets 8013 and can
    // tell silence from a refusal by the service.
    completion(false, reply.arrived ? reply.code : kInitPasswordNoReply);
  }
}

}  // namespace

void WebApi::GetTeamLiteBySubdomain(const std::string& subdomain, TeamLiteCompletion completion) {
  Request::ToSubdomain(subdomain, HttpRequest::GET, "/api/team/lite")
      .Send([completion](const WebApiReply& reply) {
        if (!reply.ok()) {
          completion(false, reply.CodeOrStatus(), "", "", "");
          return;
        }
        completion(true, reply.code, json::Text(reply.data, "_id"), json::Text(reply.data, "name"),
                   json::Text(reply.data, "domain"));
      });
}

void WebApi::PostLoginRequest(const std::string& username, const std::string& password,
                              const std::string& team_id, const std::string& subdomain,
                              LoginCompletion completion) {
  Request request = Request::ToSubdomain(subdomain, HttpRequest::POST, "/api/user/signin");
  const HttpUtils* utils = HttpUtils::SharedUtils();
  // An empty string means the request can be signed. Any other text becomes the reason for
  // refusing it, and the code below still runs through Send.
  const std::string problem = utils->SignedRequestProblem();
  if (problem.empty()) {
    // One clock reading for the header and the signature.
    const int64_t timestamp = Clock::NowSeconds();
    const WebApiSetting& setting = *WebApiSetting::GetInstance();
    // The same timestamp goes into the header and the signature. Two readings could fall on either
    // side of a second, say 100 and 101, and the two would then disagree.
    request.WithHeader("app-key", setting.app_key())
        .WithHeader("version", setting.version())
        .WithHeader("timestamp", std::to_string(timestamp))
        .WithHeader("client-version", setting.client_version())
        .WithHeader("device-id", setting.device_id())
        .WithHeader("store-from", setting.store_from())
        .WithHeader("signature", utils->SignatureForLogin(timestamp));
  } else {
    request.RefuseWith(problem);
  }
  // The password is sent as its MD5 hex digest, the same form PutInitPassword uses, so a password
  // set there matches at sign-in.
  request.WithJsonBody({{"name", username}, {"password", Md5Hex(password)}, {"team_id", team_id}});
  request.Send([completion](const WebApiReply& reply) {
    // The codes are compared directly so that 201 counts as success. The code is passed on, which
    // lets the caller notice that a password must still be set.
    const bool success =
        reply.arrived && (reply.code == kReplyCodeOk || reply.code == kReplyCodeNoPassword);
    if (!success) {
      completion(false, reply.CodeOrStatus(), nullptr, nullptr);
      return;
    }
    // One "data" object carries the token's keys and the user's side by side.
    auto token = std::make_unique<Token>();
    if (!token->InitWithJsonValue(reply.data)) {
      log_error("WebApi::PostLoginRequest token->InitWithJson failed");
    }
    auto me = std::make_unique<User>();
    if (!me->InitWithJsonValue(reply.data))
      log_error("WebApi::PostLoginRequest me->InitWithJson failed");
    // Ownership of both objects passes to the completion.
    completion(true, reply.code, std::move(token), std::move(me));
  });
}

void WebApi::PutInitPassword(const std::string& password, CodeCompletion completion) {
  Request::ToTeam(HttpRequest::PUT, kInitPasswordPath)
      .WithJsonBody({{"password", Md5Hex(password)}})
      .Send([completion](const WebApiReply& reply) { CompleteInitPassword(completion, reply); });
}

void WebApi::PutInitPassword(const std::string& password, const std::string& subdomain,
                             const Token& token, CodeCompletion completion) {
  // Signs with the caller's token instead of relying on ToTeam; the path, body and result codes
  // are those of the other overload.
  Request::ToSubdomainSignedFor(token, subdomain, HttpRequest::PUT, kInitPasswordPath)
      .WithJsonBody({{"password", Md5Hex(password)}})
      .Send([completion](const WebApiReply& reply) { CompleteInitPassword(completion, reply); });
}

void WebApi::PostLogoutRequest(WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::POST, "/api/user/signout").Send(ReportOutcome(completion));
}

}  // namespace brixo
