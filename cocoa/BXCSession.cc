/*
 * Builds call-session wrappers, either field by field through the setters or from a clone of a
 * core session, and narrows the app's doubles to the core's integer fields.
 */
#include "cocoa/BXCSession.h"

#include <utility>

#include "cocoa/BXCTypes.h"
#include "core/utils/saturated.h"

BXCSession::BXCSession(std::unique_ptr<brixo::Session> session) : session_(std::move(session)) {}

std::shared_ptr<BXCSession> BXCSession::createWithStartedAt(double startedAt, double talkTime,
                                                            bool accepted, uint64_t type,
                                                            const std::string& callID) {
  std::shared_ptr<BXCSession> session(new BXCSession(std::make_unique<brixo::Session>()));
  session->setStartedAt(startedAt);
  session->setTalkTime(talkTime);
  session->setAccepted(accepted);
  session->setType(type);
  session->setCallID(callID);
  return session;
}

std::shared_ptr<BXCSession> BXCSession::sessionWithCoreSession(const brixo::Session& session) {
  return std::shared_ptr<BXCSession>(new BXCSession(session.Clone()));
}

void BXCSession::setStartedAt(double startedAt) {
  session_->set_start_at(brixo::SaturatedInt64(startedAt));
}

void BXCSession::setTalkTime(double talkTime) {
  // The fraction is cut and the low 32 bits are kept: 3000000000.7 is stored as -1294967296, which
  // talkTime() reads back as 3000000000.
  session_->set_duration(static_cast<int32_t>(BXCTruncatedLow32(talkTime)));
}
