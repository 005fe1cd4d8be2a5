/*
 * Shows a core session with the app's wider number types. The setters for talk time and type
 * narrow into 32-bit fields and their getters widen again through uint32_t, so each pair of
 * conversions must be changed together.
 */
#ifndef BRIXO_COCOA_BXC_SESSION_H_
#define BRIXO_COCOA_BXC_SESSION_H_

#include <cstdint>
#include <memory>
#include <string>

#include "cocoa/BXCTypes.h"
#include "core/user/session.h"

// One talk within a call record.
class BXCSession {
 public:
  // initWithStartedAt:talkTime:accepted:type:callID:
  static std::shared_ptr<BXCSession> createWithStartedAt(double startedAt, double talkTime,
                                                         bool accepted, uint64_t type,
                                                         const std::string& callID);
  // sessionWithCoreSession:
  static std::shared_ptr<BXCSession> sessionWithCoreSession(const brixo::Session& session);

  BXCSession(const BXCSession&) = delete;
  BXCSession& operator=(const BXCSession&) = delete;

  // Whole numbers up to 2^53 survive the conversion to double exactly.
  double startedAt() const { return static_cast<double>(session_->start_at()); }
  double talkTime() const { return static_cast<uint32_t>(session_->duration()); }
  bool isAccepted() const { return session_->accepted(); }
  // Going through uint32_t stops sign extension: 4294967295 is stored as -1 and read back as
  // 4294967295, not as 18446744073709551615.
  uint64_t type() const { return static_cast<uint32_t>(session_->type()); }
  std::string callID() const { return session_->call_id(); }

  void setStartedAt(double startedAt);
  void setTalkTime(double talkTime);
  void setAccepted(bool accepted) { session_->set_accepted(accepted); }
  // Only the low 32 bits are kept, so 4294967297 becomes 1.
  void setType(uint64_t type) { session_->set_type(BXCLowInt32(type)); }
  void setCallID(const std::string& callID) { session_->set_call_id(callID); }

 private:
  explicit BXCSession(std::unique_ptr<brixo::Session> session);

  std::unique_ptr<brixo::Session> session_;
};

#endif  // BRIXO_COCOA_BXC_SESSION_H_
