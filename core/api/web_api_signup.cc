/*
 * Covers sign-up: applying with a mobile number, looking that number up by token, checking a
 * domain and creating the team. The requests go through ToBase, not ToTeam, as no team exists yet.
 * The two lookups are also sent without headers.
 */
#include <memory>
#include <string>

#include "core/api/web_api.h"
#include "core/network/url_encoding.h"
#include "core/user/team.h"
#include "core/utils/md5.h"

namespace brixo {

void WebApi::PostApplySignupByMobile(const std::string& mobile, const std::string& security_code,
                                     TextCompletion completion) {
  Request::ToBase(HttpRequest::POST, "/api/apply/mobile")
      .WithJsonBody({{"code", security_code}, {"mobile", mobile}})
      .Send([completion](const WebApiReply& reply) {
        // Here the data itself is the text, whereas GetMobileNumberByToken takes its text from the
        // "mobile" key.
        completion(reply.ok(), reply.error, reply.ok() ? json::AsText(reply.data) : "");
      });
}

void WebApi::GetMobileNumberByToken(const std::string& signup_token, TextCompletion completion) {
  Request::ToBase(HttpRequest::GET, "/api/apply/mobile/" + PercentEncode(signup_token))
      .WithoutHeaders()
      .Send([completion](const WebApiReply& reply) {
        completion(reply.ok(), reply.error, reply.ok() ? json::Text(reply.data, "mobile") : "");
      });
}

void WebApi::GetCheckDomainIsExist(const std::string& subdomain, DomainCheckCompletion completion) {
  Request::ToBase(HttpRequest::GET, "/api/team/domain/check?domain=" + PercentEncode(subdomain))
      .WithoutHeaders()
      .Send([completion](const WebApiReply& reply) {
        // Any failure says taken.
        completion(reply.ok(), reply.error, reply.ok() ? json::AsBool(reply.data) : true);
      });
}

void WebApi::PostCreateTeam(const std::string& subdomain, const std::string& owner_name,
                            const std::string& password, const std::string& team_name,
                            const std::string& signup_token, CreateTeamCompletion completion) {
  // "name" is the owner here, but in the reply it is the team's name. The password is hashed as in
  // PostLoginRequest, so the owner can sign in with it.
  Request::ToBase(HttpRequest::POST, "/api/team")
      .WithJsonBody({{"domain", subdomain},
                     {"name", owner_name},
                     {"password", Md5Hex(password)},
                     {"team_name", team_name},
                     {"token", signup_token}})
      .Send([completion](const WebApiReply& reply) {
        if (!reply.ok()) {
          completion(false, reply.error, nullptr);
          return;
        }
        const Json& data = reply.data;
        // The new Team belongs to the completion; its arguments go in the order id, domain, name.
        completion(true, "",
                   std::make_unique<Team>(json::Text(data, "_id"), json::Text(data, "domain"),
                                          json::Text(data, "name")));
      });
}

}  // namespace brixo
