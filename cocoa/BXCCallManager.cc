/*
 * Puts the core's call manager behind success and failure blocks and turns feed messages into
 * delegate calls. A request goes through WithCore() to the core's call manager, whose completion
 * either wraps the error for the failure block or converts the result for the success block.
 * Placed calls leave their session ID behind for cancelLastCall(), and the missed-call count is
 * kept and passed to its delegate. Cache reads return their result directly. Feed events take a
 * separate path: handleFeedMessage() parses the action and tells the registered delegates.
 */
#include "cocoa/BXCCallManager.h"

#include <utility>

#include "cocoa/BXCAction.h"
#include "cocoa/BXCCall.h"
#include "cocoa/BXCCallingBill.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCObjcAdapter.h"
#include "cocoa/BXCSession.h"
#include "cocoa/BXCSessionUser.h"
#include "cocoa/Chat/BXCMessage.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/director/director.h"
#include "core/user/call_manager.h"

namespace {

using brixo::CallManager;

// The feed's action types of call events.
enum CallEvent : int64_t {
  // These are compared with the type numbers carried by feed messages, so they must not be
  // renumbered.
  kIndividualCallStarted = 48,
  kIndividualCallEnded = 49,
  kGroupCallStarted = 50,
  kGroupCallMemberJoined = 51,
  kGroupCallMemberLeft = 52,
  kGroupCallEnded = 53,
};

BXCCallManager::Calls CallsFrom(const std::vector<std::unique_ptr<brixo::Call>>& calls) {
  // Each wrapper holds its own copy, so the core's records may go once this returns.
  return BXCWrapEach(calls, [](const auto& call) { return BXCCall::callWithCoreCall(*call); });
}

// A missing bill stays null rather than becoming an empty wrapper.
std::shared_ptr<BXCCallingBill> BillFrom(const std::unique_ptr<brixo::CallingBill>& bill) {
  return bill ? BXCCallingBill::callingBillWithCoreBill(*bill) : nullptr;
}

// Copies the list through the adapter, as BXCCall does for its own lists.
std::vector<std::string> Texts(const std::vector<std::string>& strings) {
  return BXCObjcAdapter::stringVectorsFromArrayOfNSString(strings);
}

// The core's count is a signed 32-bit number.
uint64_t CountFrom(int32_t count) { return static_cast<uint64_t>(int64_t{count}); }

}  // namespace

// The base gets the director as a weak pointer and the getter for its call manager; this class
// does not keep the director alive.
BXCCallManager::BXCCallManager(std::weak_ptr<brixo::Director> core)
    : BXCManagerFront(std::move(core), &brixo::Director::call_manager) {}

BXCCallManager::~BXCCallManager() = default;

std::shared_ptr<BXCCallManager> BXCCallManager::create() {
  // Checked before the default director is fetched, as the front is bound to it from then on.
  BXCAssertTeamExists();
  return std::shared_ptr<BXCCallManager>(
      new BXCCallManager(brixo::Director::SharedDefaultDirector()));
}

std::shared_ptr<BXCCallManager> BXCCallManager::defaultManager() {
  return BXCDirector::defaultCallManager();
}

void BXCCallManager::addDelegate(std::shared_ptr<BXCCallManagerDelegate> delegate) {
  delegates_.add(std::move(delegate));
}

void BXCCallManager::removeDelegate(const std::shared_ptr<BXCCallManagerDelegate>& delegate) {
  delegates_.remove(delegate);
}

// ---- Calls

std::function<void(bool ok, const std::string& error, const std::string& sessionID)>
BXCCallManager::MakeCallCompletion(SessionIDBlock success, BXCFailureBlock failure) {
  // Shared by the four ways to place a call. It holds the front strongly, since the answer may
  // come after the caller has let go of it and still writes lastSessionID_.
  return [front = shared_from_this(), success = std::move(success), failure = std::move(failure)](
             bool ok, const std::string& error, const std::string& sessionID) {
    if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
    // Stored before the success block runs, so the block can already use cancelLastCall(). A
    // failed call leaves the earlier ID in place.
    front->lastSessionID_ = sessionID;
    BXCInvoke(success, *front->lastSessionID_);
  };
}

void BXCCallManager::makeCallByUID(const std::string& uid, SessionIDBlock success,
                                   BXCFailureBlock failure) {
  // The lambda refers to this method's arguments, so it is valid only until the method returns;
  // what must last is moved into the completion.
  WithCore(failure, [&](CallManager& calls) {
    calls.MakeCallByUid(uid, MakeCallCompletion(std::move(success), std::move(failure)));
  });
}

void BXCCallManager::makeCallByPhoneNumber(const std::string& phoneNumber, SessionIDBlock success,
                                           BXCFailureBlock failure) {
  WithCore(failure, [&](CallManager& calls) {
    calls.MakeCallByPhoneNumber(phoneNumber,
                                MakeCallCompletion(std::move(success), std::move(failure)));
  });
}

void BXCCallManager::makeGroupCallWithUIDs(const std::vector<std::string>& UIDs,
                                           const std::vector<std::string>& otherPhones,
                                           SessionIDBlock success, BXCFailureBlock failure) {
  WithCore(failure, [&](CallManager& calls) {
    calls.MakeGroupCall(Texts(UIDs), Texts(otherPhones),
                        MakeCallCompletion(std::move(success), std::move(failure)));
  });
}

void BXCCallManager::makeCallByCallID(const std::string& callID, SessionIDBlock success,
                                      BXCFailureBlock failure) {
  WithCore(failure, [&](CallManager& calls) {
    calls.MakeCallByCallId(callID, MakeCallCompletion(std::move(success), std::move(failure)));
  });
}

void BXCCallManager::inviteMembersToGroupTalkBySessionID(
    const std::string& sessionID, const std::vector<std::string>& UIDs,
    const std::vector<std::string>& otherPhones, BXCSuccessBlock success,
    BXCFailureBlock failure) const {
  WithCore(failure, [&](CallManager& calls) {
    calls.InviteToTalk(sessionID, Texts(UIDs), Texts(otherPhones),
                       BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCCallManager::cancelCallByID(const std::string& sessionID, BXCSuccessBlock success,
                                    BXCFailureBlock failure) const {
  // Takes any session ID and does not touch lastSessionID_, so cancelLastCall() still aims at the
  // last call placed.
  WithCore(failure, [&](CallManager& calls) {
    calls.CancelCallById(sessionID, BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCCallManager::cancelLastCall(BXCSuccessBlock success, BXCFailureBlock failure) const {
  // With no call placed through this front there is nothing to cancel, which counts as success
  // without a request.
  if (!lastSessionID_) return BXCInvoke(success);
  cancelCallByID(*lastSessionID_, std::move(success), std::move(failure));
}

void BXCCallManager::getRecentCallingHistory(CallsBlock success, BXCFailureBlock failure) const {
  WithCore(failure, [&](CallManager& calls) {
    calls.GetRecentCallingHistory(
        [success = std::move(success), failure = std::move(failure)](
            bool ok, const std::string& error, std::vector<std::unique_ptr<brixo::Call>> records) {
          if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
          BXCInvoke(success, CallsFrom(records));
        });
  });
}

void BXCCallManager::getMyCallingBill(BillBlock success, BXCFailureBlock failure) const {
  WithCore(failure, [&](CallManager& calls) {
    calls.GetMyCallingBill(
        [success = std::move(success), failure = std::move(failure)](
            bool ok, const std::string& error, std::unique_ptr<brixo::CallingBill> bill) {
          if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
          // Success can carry a null bill, so the block has to allow for it.
          BXCInvoke(success, BillFrom(bill));
        });
  });
}

void BXCCallManager::notifyToBindPhoneNumberWithUIDs(const std::vector<std::string>& UIDs,
                                                     BXCSuccessBlock success,
                                                     BXCFailureBlock failure) const {
  WithCore(failure, [&](CallManager& calls) {
    calls.NotifyToBindPhoneNumber(Texts(UIDs),
                                  BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCCallManager::TellNumMissed(uint64_t count) {
  // Held weakly, so a delegate that is gone is passed over.
  if (const auto delegate = numMissedDelegate_.lock()) delegate->numMissedDidChange(*this, count);
}

void BXCCallManager::getNumMissedCall(CountBlock success, BXCFailureBlock failure) {
  WithCore(failure, [&](CallManager& calls) {
    calls.GetAllMissedCallCount(
        [front = shared_from_this(), success = std::move(success), failure = std::move(failure)](
            bool ok, const std::string& error, int32_t count) {
          if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
          // Stored before anyone is told, so the delegate and then the success block find the new
          // count in place. A count of 5 goes to both as 5.
          front->numMissedCall_ = CountFrom(count);
          front->TellNumMissed(front->numMissedCall_);
          BXCInvoke(success, front->numMissedCall_);
        });
  });
}

void BXCCallManager::clearMissedCallCount(BXCSuccessBlock success, BXCFailureBlock failure) {
  numMissedCall_ = 0;
  WithCore(failure, [&](CallManager& calls) {
    calls.ClearAllMissedCallCount(
        [front = shared_from_this(), success = std::move(success), failure = std::move(failure)](
            bool ok, const std::string& error) {
          if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
          // The delegate hears of the zero only after the core has confirmed it.
          front->TellNumMissed(0);
          BXCInvoke(success);
        });
  });
}

void BXCCallManager::getSessionStatusBySessionID(const std::string& sessionID,
                                                 SessionUsersBlock success,
                                                 BXCFailureBlock failure) const {
  WithCore(failure, [&](CallManager& calls) {
    calls.GetSessionStatusBySessionId(
        sessionID, [success = std::move(success), failure = std::move(failure)](
                       bool ok, const std::string& error, std::vector<brixo::SessionUser> users) {
          if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
          BXCInvoke(success, BXCWrapEach(users, BXCSessionUser::sessionUserWithCoreSessionUser));
        });
  });
}

void BXCCallManager::removeCallHistoryByCallID(const std::string& callID, BXCSuccessBlock success,
                                               BXCFailureBlock failure) const {
  WithCore(failure, [&](CallManager& calls) {
    calls.RemoveCallById(callID, BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

// ---- The cache

BXCCallManager::Calls BXCCallManager::fetchCallsFromCache() const {
  // The conversion runs inside WithCore(), while the core's call manager is at hand; only copies
  // leave it.
  return WithCore([&](CallManager& calls) { return CallsFrom(calls.FetchCallsFromCache()); });
}

BXCCallManager::Sessions BXCCallManager::fetchSessionFromCacheByCallID(
    const std::string& callID) const {
  return WithCore([&](CallManager& calls) {
    Sessions wrappers;
    for (const brixo::Session& session : calls.FetchSessionsFromCacheByCallId(callID)) {
      wrappers.push_back(BXCSession::sessionWithCoreSession(session));
    }
    return wrappers;
  });
}

std::shared_ptr<BXCCall> BXCCallManager::fetchCallByCallID(const std::string& callID) const {
  return WithCore([&](CallManager& calls) {
    // The core hands over an object of its own here; the wrapper takes a copy and this one is
    // freed on return. No call gives null.
    const std::unique_ptr<brixo::Call> call = calls.FetchCallFromCacheByCallId(callID);
    return call ? BXCCall::callWithCoreCall(*call) : nullptr;
  });
}

std::shared_ptr<BXCCallingBill> BXCCallManager::fetchMyBillFromCache() const {
  return WithCore([&](CallManager& calls) { return BillFrom(calls.FetchMyBillFromCache()); });
}

// ---- Feed events

void BXCCallManager::handleFeedMessage(const BXCMessage& message) {
  // Ordinary chat messages stop here, before their text is parsed as JSON.
  if (!message.isFeedMessage()) return;
  const std::shared_ptr<BXCAction> action = BXCAction::createWithJSON(message.text());
  // Calls `method` on every delegate with the front and the action's texts.
  const auto tell = [&](auto method, auto... texts) {
    // Expands each text getter into one argument. For type 51 a delegate gets
    // groupCallMemberDidJoinByUIDOrPhoneNumber(*this, sessionID(), groupCallJoinedUID(),
    // groupCallJoinedPhoneNumber()). The getters run anew for each delegate, so every one has its
    // own strings.
    delegates_.forEach([&](BXCCallManagerDelegate& delegate) {
      (delegate.*method)(*this, ((*action).*texts)()...);
    });
  };
  using Delegate = BXCCallManagerDelegate;
  // Undoes the unsigned cast in BXCAction::type(), so the value compares as signed with the
  // CallEvent constants.
  switch (static_cast<int64_t>(action->type())) {
    case kIndividualCallStarted:
      return tell(&Delegate::individualCallDidStart, &BXCAction::sessionID);
    case kIndividualCallEnded:
      return tell(&Delegate::individualCallDidEnd, &BXCAction::sessionID);
    case kGroupCallStarted:
      return tell(&Delegate::groupCallDidStart, &BXCAction::sessionID);
    case kGroupCallEnded:
      return tell(&Delegate::groupCallDidEnd, &BXCAction::sessionID);
    case kGroupCallMemberJoined:
      return tell(&Delegate::groupCallMemberDidJoinByUIDOrPhoneNumber, &BXCAction::sessionID,
                  &BXCAction::groupCallJoinedUID, &BXCAction::groupCallJoinedPhoneNumber);
    // The leaving member is read from the same two "joined" getters as one who joins.
    case kGroupCallMemberLeft:
      return tell(&Delegate::groupCallMemberDidLeaveByUIDOrPhoneNumber, &BXCAction::sessionID,
                  &BXCAction::groupCallJoinedUID, &BXCAction::groupCallJoinedPhoneNumber);
    // Types that are not call events end here, as does type 0, which a text that is not an action
    // gives.
    default:
      return;
  }
}
