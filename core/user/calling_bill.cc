/*
 * Fills a talk-time bill from JSON: the text form parses first and hands the value to the same
 * key-by-key reading, so both entry points set the same five fields.
 */
#include "core/user/calling_bill.h"

#include "core/utils/json_keys.h"

namespace brixo {
namespace {

const char kJsonKeyBasic[] = "basic";
const char kJsonKeyCurrent[] = "current";
const char kJsonKeyStartDate[] = "start_date";

}  // namespace

bool CallingBill::InitWithJsonOrDie(const std::string& json) {
  Json object;
  // A parse failure returns before any field is assigned, so the bill keeps its earlier contents.
  if (!ParseModelJson(json, "CallingBill InitWithJson died with error ", &object)) return false;
  return InitWithJsonValue(object);
}

bool CallingBill::InitWithJsonValue(const Json& object) {
  uid_ = json::Text(object, kJsonKeyUid);
  basic_ = json::UInt32(object, kJsonKeyBasic);
  addition_ = json::UInt32(object, kJsonKeyAddition);
  current_ = json::UInt32(object, kJsonKeyCurrent);
  start_date_ = json::Int64(object, kJsonKeyStartDate);
  return true;
}

}  // namespace brixo
