/*
 * Opens, lists, removes, reactivates and stars one-to-one sessions through team requests. Opening
 * and listing read IM models from reply.data, while the other calls pass their completion to
 * ReportOutcome. Calls on an existing session build their URL with SessionPath.
 */
#include <memory>
#include <string>

#include "core/api/web_api.h"
#include "core/im/im.h"
#include "core/network/url_encoding.h"

namespace brixo {

namespace {

// "/api/sessions/" + the encoded id + `action` ("" or "/star", ...).
std::string SessionPath(const std::string& session_id, const char* action = "") {
  // The action must bring its own leading slash, since nothing is put between it and the id: "s1"
  // and "/star" give "/api/sessions/s1/star".
  return "/api/sessions/" + PercentEncode(session_id) + action;
}

}  // namespace

// The service opens a session at the singular path.
void WebApi::PostNewIMRequest(const std::string& uid, IMCompletion completion) {
  Request::ToTeam(HttpRequest::POST, "/api/session")
      .WithJsonBody({{"uid", uid}})
      .Send([completion](const WebApiReply& reply) {
        // A null IM always comes with a failed reply here, so the completion should test the
        // success flag before using the pointer.
        completion(reply.ok(), reply.error, reply.ok() ? ReadModel<IM>(reply.data) : nullptr);
      });
}

void WebApi::GetIMs(long long /*timestamp*/, IMsCompletion completion) {
  Request::ToTeam(HttpRequest::GET, "/api/sessions").Send([completion](const WebApiReply& reply) {
    // The last two arguments are empty on success and failure alike; this request fills only the
    // IM list.
    completion(reply.ok(), reply.error, reply.ok() ? ReadModels<IM>(reply.data) : Models<IM>(), {},
               {});
  });
}

void WebApi::DeleteIM(const std::string& session_id, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::DELETE, SessionPath(session_id)).Send(ReportOutcome(completion));
}

void WebApi::ActiveExistingIM(const std::string& session_id, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::PUT, SessionPath(session_id, "/active"))
      .Send(ReportOutcome(completion));
}

void WebApi::PutStarIM(const std::string& session_id, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::PUT, SessionPath(session_id, "/star"))
      .Send(ReportOutcome(completion));
}

void WebApi::PutUnstarIM(const std::string& session_id, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::PUT, SessionPath(session_id, "/unstar"))
      .Send(ReportOutcome(completion));
}

}  // namespace brixo
