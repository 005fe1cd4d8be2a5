/*
 * Binds a phone number through a JSON body and checks one through a query, both as requests signed
 * for the current session.
 */
#include <string>

#include "core/api/web_api.h"
#include "core/network/url_encoding.h"
#include "core/utils/log.h"

namespace brixo {

void WebApi::PutBindPhoneNumber(const std::string& mobile, const std::string& security_code,
                                WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::PUT, "/api/user/mobile")
      .WithJsonBody({{"code", security_code}, {"mobile", mobile}})
      .Send([completion](const WebApiReply& reply) {
        log("response = %s ", reply.body.c_str());
        completion(reply.ok(), reply.error);
      });
}

void WebApi::GetCheckPhoneNumber(const std::string& mobile, ExistsCompletion completion) {
  // Encoding matters for international numbers: a raw "+" in a query is commonly read as a space.
  Request::ToTeam(HttpRequest::GET, "/api/user/mobile/check?mobile=" + PercentEncode(mobile))
      .Send(ReportExists(completion));
}

}  // namespace brixo
