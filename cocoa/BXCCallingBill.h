/*
 * Shows a core calling bill to the app as a string and doubles. Getters read the owned core object
 * and setters write into it, so no second set of values has to be kept in step.
 */
#ifndef BRIXO_COCOA_BXC_CALLING_BILL_H_
#define BRIXO_COCOA_BXC_CALLING_BILL_H_

#include <memory>
#include <string>

#include "core/user/calling_bill.h"

// The signed-in user's talk-time account.
class BXCCallingBill {
 public:
  // initWithUID:basicTalkTime:additionalTalkTime:remainingTalkTime:startedAt:
  static std::shared_ptr<BXCCallingBill> createWithUID(const std::string& UID, double basicTalkTime,
                                                       double additionalTalkTime,
                                                       double remainingTalkTime, double startedAt);
  // callingBillWithCoreBill:
  static std::shared_ptr<BXCCallingBill> callingBillWithCoreBill(const brixo::CallingBill& bill);

  // Holders share one bill through the shared_ptr, so a setter called by one is seen by all of
  // them.
  BXCCallingBill(const BXCCallingBill&) = delete;
  BXCCallingBill& operator=(const BXCCallingBill&) = delete;

  std::string UID() const { return bill_->uid(); }
  // What is read back has been through the setter's conversion and can differ from the double that
  // was set.
  double basicTalkTime() const { return bill_->basic(); }
  double additionalTalkTime() const { return bill_->addition(); }
  double remainingTalkTime() const { return bill_->current(); }
  double startedAt() const { return static_cast<double>(bill_->start_date()); }

  void setUID(const std::string& UID) { bill_->set_uid(UID); }
  void setBasicTalkTime(double basicTalkTime);
  void setAdditionalTalkTime(double additionalTalkTime);
  void setRemainingTalkTime(double remainingTalkTime);
  void setStartedAt(double startedAt);

 private:
  explicit BXCCallingBill(std::unique_ptr<brixo::CallingBill> bill);

  // Both factories fill this, and the accessors dereference it without a check, so it must not be
  // null.
  std::unique_ptr<brixo::CallingBill> bill_;
};

#endif  // BRIXO_COCOA_BXC_CALLING_BILL_H_
