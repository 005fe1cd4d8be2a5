/*
 * Finds markup tokens in a message, reports each as a checking result and returns the text as the
 * user should read it. The text is converted to UTF-16 once; ScanTokens cuts out views into it,
 * ResultFromText turns each view into a result, and Decorated adds the leading mark before the
 * running display text is updated and the block is called. Emoji conversion comes last, on the
 * finished display text. The format methods go the other way and write tokens that the scanner can
 * read back.
 */
#include "cocoa/BXCMessageFormatter.h"

#include <optional>
#include <string_view>
#include <vector>

#include "cocoa/BXCChannel.h"
#include "cocoa/BXCTypes.h"
#include "cocoa/BXCUser.h"
#include "cocoa/Utils/EmojiConverter.h"
#include "cocoa/Utils/RunningDisplayText.h"
#include "cocoa/Utils/URIReference.h"
#include "cocoa/Utils/UTF16Text.h"
#include "core/utils/next_closer.h"

namespace {

using brixoios::UTF8FromUTF16;

constexpr size_t kColourDigits = 6;

using UnitCloser = brixo::NextCloser<char16_t>;

// The colour class matched without regard to case: digits, letters and "[\]^_`".
bool IsColourDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'[' && c <= u'`') ||
         (c >= u'a' && c <= u'z');
}

// Tab, line feed, form feed, carriage return and the Unicode separators (Z).
bool IsWhiteSpace(char16_t c) {
  switch (c) {
    case u'\t':
    case u'\n':
    case u'\f':
    case u'\r':
    case u' ':
    case 0x00A0:
    case 0x1680:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0x2028:
    case 0x2029:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// An opener, at least one other unit, then the first closer after it.
size_t EnclosedLength(std::u16string_view text, size_t at, UnitCloser* next) {
  if (next->Exhausted()) return 0;
  // An empty pair is no token. In "**bold**" the first star is therefore passed over, and the
  // token is "*bold*" from the second star on.
  if (at + 1 < text.size() && text[at + 1] == next->closer()) return 0;
  const size_t close = next->From(text, at + 1);
  if (close == std::u16string_view::npos) return 0;
  // Both marks count: "[@U1]" opens at 0 and closes at 4, so its length is 5.
  return close - at + 1;
}

// "#", six colour digits, then one white-space unit (part of the token) or the end.
size_t ColourLength(std::u16string_view text, size_t at) {
  const size_t digits_end = at + 1 + kColourDigits;
  // This test must precede the loop, which would otherwise read past the end of the text.
  if (digits_end > text.size()) return 0;
  for (size_t i = at + 1; i < digits_end; ++i) {
    if (!IsColourDigit(text[i])) return 0;
  }
  // "#FF0000" at the end of the text has length 7, and 8 when a space follows; "#FF0000x" is no
  // token.
  if (digits_end == text.size()) return digits_end - at;
  return IsWhiteSpace(text[digits_end]) ? digits_end - at + 1 : 0;
}

// Left to right, the bracket, bold and colour forms in that order at each
// position; tokens never overlap.
std::vector<std::u16string_view> ScanTokens(std::u16string_view text) {
  std::vector<std::u16string_view> tokens;
  // One closer per kind serves the whole scan, because it keeps its state from one opener to the
  // next.
  UnitCloser bracket(u']');
  UnitCloser star(u'*');
  size_t at = 0;
  while (at < text.size()) {
    size_t length = 0;
    if (text[at] == u'[') length = EnclosedLength(text, at, &bracket);
    if (text[at] == u'*') length = EnclosedLength(text, at, &star);
    if (text[at] == u'#') length = ColourLength(text, at);
    if (length == 0) {
      // After a failed opener the scan moves on by one unit, so a token may still start right
      // behind it.
      ++at;
      continue;
    }
    // The views point into the caller's text, which must outlive them.
    tokens.push_back(text.substr(at, length));
    at += length;
  }
  return tokens;
}

std::vector<std::u16string_view> SplitAtBars(std::u16string_view inside) {
  std::vector<std::u16string_view> pieces;
  size_t from = 0;
  while (true) {
    const size_t bar = inside.find(u'|', from);
    // "@U1|Ann" gives "@U1" and "Ann". Even an empty input gives one piece, so the caller may take
    // the front without a test.
    pieces.push_back(inside.substr(from, bar == std::u16string_view::npos ? bar : bar - from));
    if (bar == std::u16string_view::npos) return pieces;
    from = bar + 1;
  }
}

std::string WithoutFirstUnit(std::u16string_view piece) {
  // The empty case needs its own branch, since substr(1) would throw on an empty view.
  return UTF8FromUTF16(piece.empty() ? piece : piece.substr(1));
}

// A colour always shows as nine units: the code, its white space and padding.
std::string PaddedColour(std::u16string_view token) {
  std::string colour = UTF8FromUTF16(token);
  if (token.size() == 1 + kColourDigits) colour += "  ";
  if (token.size() == 2 + kColourDigits) colour += " ";
  return colour;
}

std::optional<BXCMessageCheckingResult> ResultFromText(std::u16string_view token, BXCRange range) {
  // The scanner's shortest token is an opener, one unit and a closer, so the subtraction cannot
  // wrap around.
  const std::u16string_view inside = token.substr(1, token.size() - 2);
  const std::vector<std::u16string_view> pieces = SplitAtBars(inside);
  const std::u16string_view first = pieces.front();
  std::optional<BXCMessageCheckingResult> result;
  // The unit after the opener is looked at first; the opener itself counts only in the default
  // branch.
  switch (token[1]) {
    case u'@':
      result = BXCMessageCheckingResult::uidCheckingResultWithRange(range, WithoutFirstUnit(first));
      break;
    case u'#':
      result = BXCMessageCheckingResult::channelIDCheckingResultWithRange(range,
                                                                          WithoutFirstUnit(first));
      break;
    case u'h': {
      std::string target = UTF8FromUTF16(first);
      // Validity is worked out before the target is moved from. An invalid target still gives a
      // link result, only without a URL.
      const bool valid = brixoios::IsURIReference(target);
      result = BXCMessageCheckingResult::linkCheckingResultWithRange(
          range, valid ? std::optional<std::string>(std::move(target)) : std::nullopt);
      break;
    }
    case u'!':
      result =
          BXCMessageCheckingResult::commandCheckingResultWithRange(range, WithoutFirstUnit(first));
      break;
    default:
      if (token.front() == u'*' && token.back() == u'*') {
        result =
            BXCMessageCheckingResult::boldCheckingResultWithRange(range, UTF8FromUTF16(inside));
      } else if (token.front() == u'#') {
        const std::string colour = PaddedColour(token);
        result = BXCMessageCheckingResult::hexColorCheckingResultWithRange(range, colour);
        result->setDisplayString(colour);
        return result;
      } else {
        // A bracket token such as "[abc]" ends here, and the caller skips it without a
        // replacement.
        BXC_LOG("Message formatter unsupported format");
        return std::nullopt;
      }
  }
  // Exactly two pieces mean a label: "[@U1|Ann]" shows "Ann". With any other number the whole
  // inside is shown, bars included.
  result->setDisplayString(UTF8FromUTF16(pieces.size() == 2 ? pieces[1] : inside));
  return result;
}

std::string Decorated(const BXCMessageCheckingResult& result) {
  switch (result.type()) {
    case BXCMessageCheckingTypeUser:
    case BXCMessageCheckingTypeCommand:
      return "@" + result.displayString();
    case BXCMessageCheckingTypeChannel:
      return "#" + result.displayString();
    default:
      return result.displayString();
  }
}

}  // namespace

std::shared_ptr<BXCMessageFormatter> BXCMessageFormatter::defaultFormatter() {
  // Created on the first call and shared from then on; the language makes this initialization
  // happen once even with several threads.
  static const std::shared_ptr<BXCMessageFormatter> formatter = create();
  return formatter;
}

std::shared_ptr<BXCMessageFormatter> BXCMessageFormatter::create() {
  return std::shared_ptr<BXCMessageFormatter>(new BXCMessageFormatter());
}

const std::string& BXCMessageFormatter::DisplayText::str() const { return running_.Text(); }

std::string BXCMessageFormatter::enumerateMatchesInString(const std::string& text,
                                                          const MatchBlock& block) const {
  const std::u16string units = brixoios::UTF16FromUTF8(text);
  const std::vector<std::u16string_view> tokens = ScanTokens(units);
  brixoios::RunningDisplayText display(units, tokens);
  const DisplayText shown(display);
  bool stop = false;
  // The stop flag is read after the block returns, so the token just reported is already replaced
  // while later ones are neither reported nor replaced.
  for (size_t i = 0; i < tokens.size() && !stop; ++i) {
    // The view's distance from the start of the units is its location, which holds only while the
    // views point into this same string.
    const size_t start = static_cast<size_t>(tokens[i].data() - units.data());
    std::optional<BXCMessageCheckingResult> result =
        ResultFromText(tokens[i], BXCRange{start, tokens[i].size()});
    if (!result) continue;
    result->setDisplayString(Decorated(*result));
    // The replacement comes before the block, so the decorated text is already in place when the
    // block runs.
    display.ReplaceAll(i, result->displayString());
    if (block) block(*result, 0, &stop, shown);
  }
  // Reported ranges refer to the original text, not to this returned one, whose length may differ.
  return emojify(display.Text());
}

std::string BXCMessageFormatter::emojify(const std::string& text) const {
  return brixoios::EmojiConverter::Shared().Emojify(text);
}

std::string BXCMessageFormatter::unemojify(const std::string& text) const {
  return brixoios::EmojiConverter::Shared().Unemojify(text);
}

std::string BXCMessageFormatter::formatUserAtStringByUser(const BXCUser& user) const {
  // User "U1" shown as "Ann" gives "[@U1|Ann]", which the scanner reads back as a user token
  // displayed as "@Ann".
  return "[@" + user.userID() + "|" + user.displayName() + "]";
}

std::string BXCMessageFormatter::formatChannelPoundStringByChannel(
    const BXCChannel& channel) const {
  return "[#" + channel.channelID() + "|" + channel.name() + "]";
}
