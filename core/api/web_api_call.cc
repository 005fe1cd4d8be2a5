/*
 * Starts, extends, inspects and deletes phone calls, and reads call history, missed counts and
 * billing. Each operation builds one signed request to the current team's host and hands its
 * completion to a reply handler. Live calls are addressed by session id and history entries by
 * record id, under separate paths. Failed replies are reported without reading their data, and
 * list entries that cannot be read as sessions or participants are dropped rather than failing the
 * whole reply.
 */
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/api/web_api.h"
#include "core/network/url_encoding.h"
#include "core/user/call.h"
#include "core/user/calling_bill.h"
#include "core/user/session.h"
#include "core/user/session_user.h"

namespace brixo {

namespace {

constexpr char kCallPath[] = "/api/mobile/call";
constexpr char kRecordsPath[] = "/api/mobile/call/records";
constexpr char kMissedCountPath[] = "/api/mobile/call/records/unread/count";
// A call or record that is already gone counts as deleted.
constexpr int64_t kReplyCodeNotFound = 404;

// The id becomes the last path segment, so "42" gives "/api/mobile/call/42"; encoding keeps
// reserved characters from changing the address.
std::string CallPath(const std::string& session_id) {
  return std::string(kCallPath) + "/" + PercentEncode(session_id);
}

std::string RecordPath(const std::string& record_id) {
  return std::string(kRecordsPath) + "/" + PercentEncode(record_id);
}

// The code counts only once a reply has arrived. Accepting 404 makes deletion repeatable: a second
// attempt on the same id still succeeds.
bool DeletedOrGone(const WebApiReply& reply) {
  return reply.arrived && (reply.code == kReplyCodeOk || reply.code == kReplyCodeNotFound);
}

// The sessions of one record that read, each carrying the record's id.
void AppendSessions(const Json& record_calls, const std::string& record_id,
                    std::vector<Session>* sessions) {
  for (const Json& element : record_calls) {
    Session session;
    if (!session.InitWithJsonValue(element)) continue;
    // Sessions of all records share one flat list, so this id is what ties a session to its call.
    session.set_call_id(record_id);
    sessions->push_back(std::move(session));
  }
}

std::vector<SessionUser> ReadParticipants(const Json& participants) {
  std::vector<SessionUser> users;
  for (const Json& element : participants) {
    SessionUser user;
    // Skipped elements leave no gap, so positions here may differ from those in the reply's array.
    if (user.InitWithJsonValue(element)) users.push_back(user);
  }
  return users;
}

}  // namespace

void WebApi::PostMakeCall(const std::vector<std::string>& uids,
                          const std::vector<std::string>& phones, bool is_group,
                          TextCompletion completion) {
  Request::ToTeam(HttpRequest::POST, kCallPath)
      .WithJsonBody({{"uids", uids}, {"phones", phones}, {"is_group", is_group}})
      .Send([completion](const WebApiReply& reply) {
        completion(reply.ok(), reply.error, reply.ok() ? json::AsText(reply.data) : "");
      });
}

void WebApi::PutInviteToTalk(const std::string& session_id, const std::vector<std::string>& uids,
                             const std::vector<std::string>& phones, WebApiCompletion completion) {
  // The session id travels in the JSON body, so unlike in CallPath it is not percent-encoded.
  Request::ToTeam(HttpRequest::PUT, std::string(kCallPath) + "/invite")
      .WithJsonBody({{"id", session_id}, {"uids", uids}, {"phones", phones}})
      .Send(ReportOutcome(completion));
}

void WebApi::DeleteCallById(const std::string& session_id, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::DELETE, CallPath(session_id))
      .Send([completion](const WebApiReply& reply) {
        const bool deleted = DeletedOrGone(reply);
        // The error is cleared because a 404 counts as success here and must not pass on an error
        // text.
        completion(deleted, deleted ? "" : reply.error);
      });
}

void WebApi::GetSessionStatusByID(const std::string& session_id,
                                  SessionUsersCompletion completion) {
  Request::ToTeam(HttpRequest::GET, CallPath(session_id))
      .Send([completion](const WebApiReply& reply) {
        if (!reply.ok()) {
          completion(false, reply.error, {});
          return;
        }
        completion(true, "", ReadParticipants(json::Array(reply.data, "participants")));
      });
}

void WebApi::GetRecentCallingHistory(CallHistoryCompletion completion) {
  Request::ToTeam(HttpRequest::GET, kRecordsPath).Send([completion](const WebApiReply& reply) {
    if (!reply.ok()) {
      completion(false, reply.error, {}, {});
      return;
    }
    Models<Call> calls;
    std::vector<Session> sessions;
    // Data that is not an array still reports success, with both lists empty.
    if (reply.data.is_array()) {
      for (const Json& record : reply.data) {
        auto call = ReadModel<Call>(record);
        // This must come before the move below, which leaves `call` null. A call without readable
        // sessions is still listed: two records with 2 and 0 of them give two calls and two
        // sessions.
        AppendSessions(json::Array(record, "calls"), call->id(), &sessions);
        calls.push_back(std::move(call));
      }
    }
    completion(true, "", std::move(calls), std::move(sessions));
  });
}

void WebApi::GetCallDetailById(const std::string& record_id, CallCompletion completion) {
  // The completion's type selects the model that ReportModel reads, here Call.
  Request::ToTeam(HttpRequest::GET, RecordPath(record_id)).Send(ReportModel(completion));
}

void WebApi::DeleteCallHistoryById(const std::string& record_id, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::DELETE, RecordPath(record_id))
      .Send([completion](const WebApiReply& reply) {
        if (reply.arrived) std::printf("!!!-- delete history %s", reply.body.c_str());
        const bool deleted = DeletedOrGone(reply);
        completion(deleted, deleted ? "" : reply.error);
      });
}

void WebApi::GetMissedCallCount(MissedCallCountCompletion completion) {
  Request::ToTeam(HttpRequest::GET, kMissedCountPath).Send([completion](const WebApiReply& reply) {
    // A failure gives -1, which keeps it distinct from a real count of 0.
    completion(reply.ok(), reply.error, reply.ok() ? json::AsInt32(reply.data) : -1);
  });
}

void WebApi::PutClearAllMissedCallCount(WebApiCompletion completion) {
  // Clearing uses the same path as reading the count; only the method differs, and no body is set.
  Request::ToTeam(HttpRequest::PUT, kMissedCountPath).Send(ReportOutcome(completion));
}

void WebApi::GetMyCallingBill(CallingBillCompletion completion) {
  Request::ToTeam(HttpRequest::GET, "/api/mobile/call/duration").Send(ReportModel(completion));
}

void WebApi::PostNotifyToBindPhoneNumber(const std::vector<std::string>& uids,
                                         WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::POST, std::string(kCallPath) + "/notify")
      .WithJsonBody({{"uids", uids}})
      .Send(ReportOutcome(completion));
}

}  // namespace brixo
