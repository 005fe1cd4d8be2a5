#ifndef BRIXO_COCOA_BXC_MESSAGE_FORMATTER_H_
#define BRIXO_COCOA_BXC_MESSAGE_FORMATTER_H_

#include <functional>
#include <memory>
#include <string>

#include "cocoa/BXCMessageCheckingResult.h"

class BXCChannel;
class BXCUser;

namespace brixoios {
class RunningDisplayText;
}

// The framework's markup scanner: finds mentions, channel references, links,
// commands, bold spans and colour codes, rewrites a text into its display
// form and converts emoji short codes. Texts are UTF-8 (ill-formed bytes read
// as U+FFFD); ranges count UTF-16 code units. Keeps no state between calls.
class BXCMessageFormatter {
 public:
  // The display text so far. It is put together only when read, so a
  // callback that does not read it adds nothing per token.
  class DisplayText {
   public:
    explicit DisplayText(const brixoios::RunningDisplayText& running) : running_(running) {}

    const std::string& str() const;
    // Read where a string is wanted.
    operator const std::string&() const { return str(); }

   private:
    const brixoios::RunningDisplayText& running_;
  };

  // Called once per recognised token in text order with the matching flags
  // (always 0), the stop flag and the display text so far.
  using MatchBlock = std::function<void(const BXCMessageCheckingResult& result, unsigned flags,
                                        bool* stop, const DisplayText& display)>;

  // defaultFormatter
  static std::shared_ptr<BXCMessageFormatter> defaultFormatter();
  // init
  static std::shared_ptr<BXCMessageFormatter> create();

  // enumerateMatchesInString:usingBlock:
  // The display form of `text`, short codes turned into emoji.
  std::string enumerateMatchesInString(const std::string& text, const MatchBlock& block) const;

  // emojify:
  std::string emojify(const std::string& text) const;
  // unemojify:
  std::string unemojify(const std::string& text) const;

  // formatUserAtStringByUser:
  // "[@<user id>|<display name>]"
  std::string formatUserAtStringByUser(const BXCUser& user) const;

  // formatChannelPoundStringByChannel:
  // "[#<channel id>|<name>]"
  std::string formatChannelPoundStringByChannel(const BXCChannel& channel) const;

 private:
  BXCMessageFormatter() = default;
};

#endif  // BRIXO_COCOA_BXC_MESSAGE_FORMATTER_H_
