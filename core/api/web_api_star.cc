#include <string>

#include "core/api/web_api.h"
#include "core/chat/star.h"
#include "core/network/http_utils.h"
#include "core/network/url_encoding.h"
#include "core/utils/log.h"

namespace brixo {

void WebApi::GetStarredItems(int32_t page, int32_t size, StarredItemsCompletion completion) {
  Request::ToTeam(HttpRequest::GET,
                  "/api/favorites?page=" + std::to_string(page) + "&size=" + std::to_string(size))
      .Send([completion](const WebApiReply& reply) {
        if (!reply.ok()) {
          completion(false, reply.error, {}, -1);
          return;
        }
        completion(true, "", ReadModels<Star>(json::Array(reply.data, "favorites")),
                   json::Int32(reply.data, "total"));
      });
}

void WebApi::PostToStarItem(Star::Type kind, const std::string& id, WebApiCompletion completion) {
  constexpr char kPath[] = "/api/favorite";
  const Json body = {{"ref_id", id}, {"ref_type", static_cast<int32_t>(kind)}};
  log("star__________ url = %s",
      (HttpUtils::SharedUtils()->BaseUrlForCurrentTeam() + kPath).c_str());
  log("star__________ post_star = %s", json::Write(body).c_str());
  Request::ToTeam(HttpRequest::POST, kPath).WithJsonBody(body).Send(ReportOutcome(completion));
}

void WebApi::DeleteStarredItem(const std::string& star_id, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::DELETE, "/api/favorites/" + PercentEncode(star_id))
      .Send(ReportOutcome(completion));
}

void WebApi::DeleteStarredMessage(const std::string& message_id, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::DELETE, "/api/messages/" + PercentEncode(message_id) + "/unstar")
      .Send(ReportOutcome(completion));
}

}  // namespace brixo
