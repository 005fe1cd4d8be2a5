/*
 * Builds one result per kind of markup token. Each factory sets the kind, the range and the one
 * property that belongs to that kind; the other properties keep their empty defaults, and the
 * display string is left for the caller to set.
 */
#include "cocoa/BXCMessageCheckingResult.h"

BXCMessageCheckingResult::BXCMessageCheckingResult(BXCMessageCheckingType type, BXCRange range)
    : type_(type), range_(range) {}

BXCMessageCheckingResult BXCMessageCheckingResult::uidCheckingResultWithRange(
    BXCRange range, const std::string& uid) {
  // The kind is fixed here, as there is no setter to change it afterwards.
  BXCMessageCheckingResult result(BXCMessageCheckingTypeUser, range);
  result.setUid(uid);
  return result;
}

BXCMessageCheckingResult BXCMessageCheckingResult::channelIDCheckingResultWithRange(
    BXCRange range, const std::string& channelID) {
  BXCMessageCheckingResult result(BXCMessageCheckingTypeChannel, range);
  result.setChannelID(channelID);
  return result;
}

BXCMessageCheckingResult BXCMessageCheckingResult::linkCheckingResultWithRange(
    BXCRange range, const std::optional<std::string>& URL) {
  BXCMessageCheckingResult result(BXCMessageCheckingTypeLink, range);
  // Nullopt is kept as it is, so a link without a usable target is still a link result.
  result.setUrl(URL);
  return result;
}

BXCMessageCheckingResult BXCMessageCheckingResult::commandCheckingResultWithRange(
    BXCRange range, const std::string& command) {
  BXCMessageCheckingResult result(BXCMessageCheckingTypeCommand, range);
  result.setCommand(command);
  return result;
}

BXCMessageCheckingResult BXCMessageCheckingResult::boldCheckingResultWithRange(
    BXCRange range, const std::string& bold) {
  BXCMessageCheckingResult result(BXCMessageCheckingTypeBold, range);
  result.setBold(bold);
  return result;
}

BXCMessageCheckingResult BXCMessageCheckingResult::hexColorCheckingResultWithRange(
    BXCRange range, const std::string& hexColor) {
  BXCMessageCheckingResult result(BXCMessageCheckingTypeHexColor, range);
  result.setHexColor(hexColor);
  return result;
}
