/*
 * Keeps a core calling bill behind a shared wrapper and converts the app's doubles into the values
 * the core stores. One factory starts from an empty core bill and fills it through the setters;
 * the other copies an existing core bill as it is. The three talk times share one conversion,
 * while the start time has its own.
 */
#include "cocoa/BXCCallingBill.h"

#include <utility>

#include "cocoa/BXCTypes.h"
#include "core/utils/saturated.h"

BXCCallingBill::BXCCallingBill(std::unique_ptr<brixo::CallingBill> bill) : bill_(std::move(bill)) {}

std::shared_ptr<BXCCallingBill> BXCCallingBill::createWithUID(const std::string& UID,
                                                              double basicTalkTime,
                                                              double additionalTalkTime,
                                                              double remainingTalkTime,
                                                              double startedAt) {
  // The constructor is private, which std::make_shared could not reach, so the factories use plain
  // new.
  std::shared_ptr<BXCCallingBill> bill(new BXCCallingBill(std::make_unique<brixo::CallingBill>()));
  bill->setUID(UID);
  bill->setBasicTalkTime(basicTalkTime);
  bill->setAdditionalTalkTime(additionalTalkTime);
  bill->setRemainingTalkTime(remainingTalkTime);
  bill->setStartedAt(startedAt);
  return bill;
}

std::shared_ptr<BXCCallingBill> BXCCallingBill::callingBillWithCoreBill(
    const brixo::CallingBill& bill) {
  // The copy cuts the tie to the caller's bill: later setters change the wrapper alone.
  return std::shared_ptr<BXCCallingBill>(
      new BXCCallingBill(std::make_unique<brixo::CallingBill>(bill)));
}

void BXCCallingBill::setBasicTalkTime(double basicTalkTime) {
  bill_->set_basic(BXCTruncatedLow32(basicTalkTime));
}

void BXCCallingBill::setAdditionalTalkTime(double additionalTalkTime) {
  bill_->set_addition(BXCTruncatedLow32(additionalTalkTime));
}

void BXCCallingBill::setRemainingTalkTime(double remainingTalkTime) {
  bill_->set_current(BXCTruncatedLow32(remainingTalkTime));
}

void BXCCallingBill::setStartedAt(double startedAt) {
  bill_->set_start_date(brixo::SaturatedInt64(startedAt));
}
