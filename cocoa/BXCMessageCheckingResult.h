/*
 * Describes one markup token as a kind, a place in the text and a set of strings, so that a reader
 * can switch on the kind and then read the matching property. Nothing ties the properties to the
 * kind: the setters accept any combination, and reading a property of another kind gives whatever
 * was set there, empty by default. Copies are independent of each other.
 */
#ifndef BRIXO_COCOA_BXC_MESSAGE_CHECKING_RESULT_H_
#define BRIXO_COCOA_BXC_MESSAGE_CHECKING_RESULT_H_

#include <cstdint>
#include <optional>
#include <string>

// The framework's own token kinds; they never convert to the core's.
enum BXCMessageCheckingType : uint64_t {
  // The numbers are written out so that reordering the entries does not change their values.
  BXCMessageCheckingTypeUser = 0,
  BXCMessageCheckingTypeChannel = 1,
  BXCMessageCheckingTypeLink = 2,
  BXCMessageCheckingTypeCommand = 3,
  BXCMessageCheckingTypeBold = 4,
  BXCMessageCheckingTypeHexColor = 5,
};

// A stretch of text in UTF-16 code units.
struct BXCRange {
  // In "hi [@U1|Ann]" the token has location 3 and length 9, brackets included. A character
  // outside the basic plane counts as two units, so these are neither byte offsets nor character
  // counts.
  uint64_t location = 0;
  uint64_t length = 0;

  // Two ranges are equal when both location and length match.
  bool operator==(const BXCRange&) const = default;
};

// One markup token found in a text. A plain value: every property but the
// kind and the range can be changed.
class BXCMessageCheckingResult {
 public:
  // initWithType:range:
  BXCMessageCheckingResult(BXCMessageCheckingType type, BXCRange range);

  // uidCheckingResultWithRange:uid:
  static BXCMessageCheckingResult uidCheckingResultWithRange(BXCRange range,
                                                             const std::string& uid);
  // channelIDCheckingResultWithRange:channelID:
  static BXCMessageCheckingResult channelIDCheckingResultWithRange(BXCRange range,
                                                                   const std::string& channelID);
  // linkCheckingResultWithRange:URL:
  static BXCMessageCheckingResult linkCheckingResultWithRange(
      BXCRange range, const std::optional<std::string>& URL);
  // commandCheckingResultWithRange:command:
  static BXCMessageCheckingResult commandCheckingResultWithRange(BXCRange range,
                                                                 const std::string& command);
  // boldCheckingResultWithRange:bold:
  static BXCMessageCheckingResult boldCheckingResultWithRange(BXCRange range,
                                                              const std::string& bold);
  // hexColorCheckingResultWithRange:hexColor:
  static BXCMessageCheckingResult hexColorCheckingResultWithRange(BXCRange range,
                                                                  const std::string& hexColor);

  // Without setters, kind and range stay as constructed unless the whole object is assigned over.
  BXCMessageCheckingType type() const { return type_; }
  BXCRange range() const { return range_; }

  const std::string& displayString() const { return displayString_; }
  void setDisplayString(const std::string& displayString) { displayString_ = displayString; }
  const std::string& uid() const { return uid_; }
  void setUid(const std::string& uid) { uid_ = uid; }
  const std::string& channelID() const { return channelID_; }
  void setChannelID(const std::string& channelID) { channelID_ = channelID; }
  // A URI reference, or nothing when the link's target is none.
  const std::optional<std::string>& url() const { return url_; }
  void setUrl(const std::optional<std::string>& url) { url_ = url; }
  const std::string& command() const { return command_; }
  void setCommand(const std::string& command) { command_ = command; }
  const std::string& bold() const { return bold_; }
  void setBold(const std::string& bold) { bold_ = bold; }
  const std::string& hexColor() const { return hexColor_; }
  void setHexColor(const std::string& hexColor) { hexColor_ = hexColor; }

 private:
  BXCMessageCheckingType type_;
  BXCRange range_;
  // Empty after any of the factories; whoever builds the result has to fill it in.
  std::string displayString_;
  std::string uid_;
  std::string channelID_;
  // Nullopt means no usable target, which differs from an empty string.
  std::optional<std::string> url_;
  std::string command_;
  std::string bold_;
  std::string hexColor_;
};

#endif  // BRIXO_COCOA_BXC_MESSAGE_CHECKING_RESULT_H_
