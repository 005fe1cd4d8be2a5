#ifndef BRIXO_COCOA_BXC_CALL_MANAGER_H_
#define BRIXO_COCOA_BXC_CALL_MANAGER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cocoa/BXCManagerFront.h"
#include "cocoa/BXCNetworkingObject.h"
#include "cocoa/BXCTypes.h"

namespace brixo {
class CallManager;
class Director;
}  // namespace brixo

class BXCCall;
class BXCCallManager;
class BXCCallingBill;
class BXCMessage;
class BXCSession;
class BXCSessionUser;

// Call events, called on the XMPP receive thread: a delegate that touches
// the window moves to the main queue itself.
class BXCCallManagerDelegate {
 public:
  virtual ~BXCCallManagerDelegate() = default;

  // callManager:individualCallDidStart:
  virtual void individualCallDidStart(BXCCallManager& /*manager*/,
                                      const std::string& /*sessionID*/) {}
  // callManager:individualCallDidEnd:
  virtual void individualCallDidEnd(BXCCallManager& /*manager*/, const std::string& /*sessionID*/) {
  }
  // callManager:groupCallDidStart:
  virtual void groupCallDidStart(BXCCallManager& /*manager*/, const std::string& /*sessionID*/) {}
  // callManager:groupCallMemberDidJoin:byUID:orPhoneNumber:
  virtual void groupCallMemberDidJoinByUIDOrPhoneNumber(BXCCallManager& /*manager*/,
                                                        const std::string& /*sessionID*/,
                                                        const std::string& /*uid*/,
                                                        const std::string& /*phone*/) {}
  // callManager:groupCallMemberDidLeave:byUID:orPhoneNumber:
  virtual void groupCallMemberDidLeaveByUIDOrPhoneNumber(BXCCallManager& /*manager*/,
                                                         const std::string& /*sessionID*/,
                                                         const std::string& /*uid*/,
                                                         const std::string& /*phone*/) {}
  // callManager:groupCallDidEnd:
  virtual void groupCallDidEnd(BXCCallManager& /*manager*/, const std::string& /*sessionID*/) {}
};

class BXCCallManagerNumMissedDelegate {
 public:
  virtual ~BXCCallManagerNumMissedDelegate() = default;

  // callManager:numMissedDidChange: on the main thread.
  virtual void numMissedDidChange(BXCCallManager& /*manager*/, uint64_t /*numMissed*/) {}
};

// The call front of one session: placing and ending calls, the call history,
// the talk-time bill, the missed-call count and the call events of the feed.
// Main thread, except handleFeedMessage. Once its session is replaced,
// operations fail with "NOT_FOUND" and cache reads are empty.
class BXCCallManager : public BXCNetworkingObject,
                       public BXCManagerFront<brixo::CallManager>,
                       public std::enable_shared_from_this<BXCCallManager> {
 public:
  using Calls = std::vector<std::shared_ptr<BXCCall>>;
  using Sessions = std::vector<std::shared_ptr<BXCSession>>;
  using SessionUsers = std::vector<std::shared_ptr<BXCSessionUser>>;
  using SessionIDBlock = std::function<void(const std::string& sessionID)>;
  using CallsBlock = std::function<void(Calls calls)>;
  using BillBlock = std::function<void(std::shared_ptr<BXCCallingBill> bill)>;
  using CountBlock = std::function<void(uint64_t count)>;
  using SessionUsersBlock = std::function<void(SessionUsers users)>;

  // init: stops the process unless a session is installed.
  static std::shared_ptr<BXCCallManager> create();
  // The front of the installed session; null without one. Any thread.
  static std::shared_ptr<BXCCallManager> defaultManager();

  ~BXCCallManager() override;

  // addDelegate: an object added twice is called twice.
  void addDelegate(std::shared_ptr<BXCCallManagerDelegate> delegate);
  // removeDelegate: every entry of the object.
  void removeDelegate(const std::shared_ptr<BXCCallManagerDelegate>& delegate);

  // The session of the call this front started last; empty before the first.
  const std::optional<std::string>& lastSessionID() const { return lastSessionID_; }
  uint64_t numMissedCall() const { return numMissedCall_; }
  void setNumMissedCall(uint64_t numMissedCall) { numMissedCall_ = numMissedCall; }
  std::shared_ptr<BXCCallManagerNumMissedDelegate> numMissedDelegate() const {
    return numMissedDelegate_.lock();
  }
  void setNumMissedDelegate(std::weak_ptr<BXCCallManagerNumMissedDelegate> delegate) {
    numMissedDelegate_ = std::move(delegate);
  }

  // ---- Network operations; callbacks run on the main thread and a failure
  // carries the core's text (code 200). A call started successfully becomes
  // lastSessionID before `success` runs.

  // makeCallByUID:success:failure:
  void makeCallByUID(const std::string& uid, SessionIDBlock success, BXCFailureBlock failure);
  // makeCallByPhoneNumber:success:failure:
  void makeCallByPhoneNumber(const std::string& phoneNumber, SessionIDBlock success,
                             BXCFailureBlock failure);
  // makeGroupCallWithUIDs:otherPhones:success:failure:
  void makeGroupCallWithUIDs(const std::vector<std::string>& UIDs,
                             const std::vector<std::string>& otherPhones, SessionIDBlock success,
                             BXCFailureBlock failure);
  // makeCallByCallID:success:failure: repeats a cached call. An uncached id
  // ("NOT_FOUND") or a record without member or of an unknown kind
  // ("INVALID_INPUT") fails before returning, on the caller's thread.
  void makeCallByCallID(const std::string& callID, SessionIDBlock success, BXCFailureBlock failure);
  // inviteMembersToGroupTalkBySessionID:UIDs:otherPhones:success:failure:
  void inviteMembersToGroupTalkBySessionID(const std::string& sessionID,
                                           const std::vector<std::string>& UIDs,
                                           const std::vector<std::string>& otherPhones,
                                           BXCSuccessBlock success, BXCFailureBlock failure) const;
  // cancelCallByID:success:failure:
  void cancelCallByID(const std::string& sessionID, BXCSuccessBlock success,
                      BXCFailureBlock failure) const;
  // cancelLastCallSuccess:failure: without a last session, succeeds before
  // returning and sends nothing.
  void cancelLastCall(BXCSuccessBlock success, BXCFailureBlock failure) const;
  // getRecentCallingHistorySuccess:failure: in the server's order.
  void getRecentCallingHistory(CallsBlock success, BXCFailureBlock failure) const;
  // getMyCallingBillSuccess:failure:
  void getMyCallingBill(BillBlock success, BXCFailureBlock failure) const;
  // notifyToBindPhoneNumberWithUIDs:success:faliure:
  void notifyToBindPhoneNumberWithUIDs(const std::vector<std::string>& UIDs,
                                       BXCSuccessBlock success, BXCFailureBlock failure) const;
  // getNumMissedCallSuccess:faliure: stores the count and tells the count
  // delegate before `success`.
  void getNumMissedCall(CountBlock success, BXCFailureBlock failure);
  // clearMissedCallCountSuccess:faliure: the count is 0 at once; the count
  // delegate hears of it on success only.
  void clearMissedCallCount(BXCSuccessBlock success, BXCFailureBlock failure);
  // getSessionStatusBySessionID:success:faliure: the participants in order.
  void getSessionStatusBySessionID(const std::string& sessionID, SessionUsersBlock success,
                                   BXCFailureBlock failure) const;
  // removeCallHistoryByCallID:success:faliure:
  void removeCallHistoryByCallID(const std::string& callID, BXCSuccessBlock success,
                                 BXCFailureBlock failure) const;

  // ---- The cache, on the caller's thread.

  // In table order.
  Calls fetchCallsFromCache() const;
  // fetchSessionFromCacheByCallID: latest start first.
  Sessions fetchSessionFromCacheByCallID(const std::string& callID) const;
  // fetchCallByCallID: null when not cached.
  std::shared_ptr<BXCCall> fetchCallByCallID(const std::string& callID) const;
  // Null before a bill was fetched.
  std::shared_ptr<BXCCallingBill> fetchMyBillFromCache() const;

  // handleFeedMessage: calls the delegates of the feed's call event, on the
  // calling thread, before returning.
  void handleFeedMessage(const BXCMessage& message);

 private:
  explicit BXCCallManager(std::weak_ptr<brixo::Director> core);
  // The core completion of a make-call.
  std::function<void(bool ok, const std::string& error, const std::string& sessionID)>
  MakeCallCompletion(SessionIDBlock success, BXCFailureBlock failure);
  void TellNumMissed(uint64_t count);

  BXCDelegateList<BXCCallManagerDelegate> delegates_;
  std::optional<std::string> lastSessionID_;
  uint64_t numMissedCall_ = 0;
  std::weak_ptr<BXCCallManagerNumMissedDelegate> numMissedDelegate_;
};

#endif  // BRIXO_COCOA_BXC_CALL_MANAGER_H_
