/*
 * Searches messages by keyword within a conversation and returns the matches together with the
 * tokens the service reports. The keyword has its own encoder, while the conversation id uses
 * PercentEncode.
 */
#include <string>
#include <vector>

#include "core/api/web_api.h"
#include "core/chat/message.h"
#include "core/network/url_encoding.h"

namespace brixo {

namespace {

// The search service decodes exactly this form: letters, digits and !'()*~
// stay, every other byte becomes "%" and two lower-case hex digits.
std::string EncodeKeyword(const std::string& keyword) {
  constexpr char kHexDigits[] = "0123456789abcdef";
  constexpr std::string_view kKeptMarks = "!'()*~";
  std::string encoded;
  // Three characters per byte is the worst case, so the string does not grow again inside the
  // loop.
  encoded.reserve(keyword.size() * 3);
  for (const char c : keyword) {
    // Plain char may be signed. Without the cast a byte such as 0xc3 could turn negative and index
    // outside the digit table.
    const auto byte = static_cast<unsigned char>(c);
    const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                      (byte >= '0' && byte <= '9') || kKeptMarks.find(c) != std::string_view::npos;
    if (kept) {
      encoded += c;
    } else {
      encoded += '%';
      // The high half of the byte comes first: 0xc3 gives "%c3" and a space gives "%20". Hyphen,
      // dot and underscore are escaped too, as "%2d", "%2e" and "%5f".
      encoded += kHexDigits[byte >> 4];
      encoded += kHexDigits[byte & 0x0f];
    }
  }
  return encoded;
}

std::vector<std::string> ReadTokens(const Json& tokens) {
  std::vector<std::string> texts;
  for (const Json& token : tokens) texts.push_back(json::AsText(token));
  return texts;
}

}  // namespace

void WebApi::GetSearchMessages(const std::string& keyword, const std::string& conversation_id,
                               int32_t page, int32_t size, SearchMessagesCompletion completion) {
  Request::ToTeam(HttpRequest::GET, "/api/messages/search?keyword=" + EncodeKeyword(keyword) +
                                        "&ref_id=" + PercentEncode(conversation_id) + "&page=" +
                                        std::to_string(page) + "&size=" + std::to_string(size))
      .Send([completion](const WebApiReply& reply) {
        if (!reply.ok()) {
          completion(false, reply.error, {}, {});
          return;
        }
        completion(true, "", ReadModels<Message>(json::Array(reply.data, "messages")),
                   ReadTokens(json::Array(reply.data, "tokens")));
      });
}

}  // namespace brixo
