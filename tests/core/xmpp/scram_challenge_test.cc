#include "core/xmpp/scram_challenge.h"

#include <gloox/base64.h>
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/seeded_draw.h"

namespace brixo {
namespace {

std::optional<uint64_t> CountOf(const std::string& message) {
  return ScramIterationCount(gloox::Base64::encode64(message));
}

TEST(ScramChallengeTest, TheIterationCountIsReadOnlyFromItsOwnAttribute) {
  constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();
  const struct {
    std::string message;
    std::optional<uint64_t> count;
  } cases[] = {
      {"r=abc,s=c2FsdA==,i=4096", 4096},
      {"i=1000000000,r=abc,s=c2FsdA==", 1000000000},
      {"r=abc,s=c2FsdA==,i=18446744073709551615", kMost},
      // Past 64 bits: more than any bound, never a wrapped small number.
      {"r=abc,s=c2FsdA==,i=18446744073709551616", kMost},
      {"r=abc,s=c2FsdA==,i=99999999999999999999999999", kMost},
      {"r=abc,s=c2FsdA==", std::nullopt},
      {"r=abc,s=c2FsdA==,i=", std::nullopt},
      {"r=abc,s=c2FsdA==,i=-1", std::nullopt},
      {"r=abc,s=c2FsdA==,i=12x", std::nullopt},
      // Inside another attribute's value it is no count.
      {"r=ai=5,s=c2FsdA==", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(CountOf(c.message), c.count);
  }
}

// Whatever the attributes around it and their order, the count is the one
// the server wrote; any bytes at all give an answer.
TEST(ScramChallengeTest, AnyCountAmongAnyAttributesIsReadAsWritten) {
  test::SeededDraw draw(113);
  for (int round = 0; round < 2000; ++round) {
    const uint64_t count = (static_cast<uint64_t>(draw.Below(1 << 30)) << 20) ^
                           static_cast<uint64_t>(draw.Below(1 << 20));
    std::vector<std::string> attributes = {"r=" + draw.RandomBytes(12),
                                           "s=c2FsdA==", "i=" + std::to_string(count)};
    for (size_t i = attributes.size() - 1; i > 0; --i) {
      std::swap(attributes[i],
                attributes[static_cast<size_t>(draw.Below(static_cast<int>(i + 1)))]);
    }
    // The nonce's bytes must not hold the separator, as in SCRAM.
    std::string message;
    for (std::string attribute : attributes) {
      for (char& c : attribute) c = c == ',' ? '.' : c;
      message += (message.empty() ? "" : ",") + attribute;
    }
    SCOPED_TRACE(round);
    EXPECT_EQ(CountOf(message), count);
    ScramIterationCount(draw.RandomBytes(64));
  }
}

}  // namespace
}  // namespace brixo
