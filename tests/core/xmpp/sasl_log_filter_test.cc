/*
 * Runs logged XML through WithoutSaslPayloads and compares the whole result: the content of SASL
 * elements gives way to its length, while their tags and any other text come back unchanged.
 */
#include "core/xmpp/sasl_log_filter.h"

#include <gtest/gtest.h>

namespace brixo {
namespace {

TEST(SaslLogFilterTest, SaslBodiesBecomeTheirLength) {
  // The length is that of the Base64 text as it stands, padding included, so the sixteen
  // characters in the first case give [16 bytes]. A self-closing element has no content and gets
  // no length.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>AHUxAHNlY3JldA==</auth>",
       "<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>[16 bytes]</auth>"},
      {"<challenge xmlns='x'>cj1hYmM=</challenge>", "<challenge xmlns='x'>[8 bytes]</challenge>"},
      {"<response xmlns='x'>Yz1iaXdz</response>", "<response xmlns='x'>[8 bytes]</response>"},
      {"<success xmlns='x'>dj1wcm9vZg==</success>", "<success xmlns='x'>[12 bytes]</success>"},
      {"<success xmlns='x'/>", "<success xmlns='x'/>"},
      {"<response>a</response><response>bc</response>",
       "<response>[1 bytes]</response><response>[2 bytes]</response>"},
      // A cut element hides the rest.
      {"<response>secret", "<response>[6 bytes]"},
      // Other elements, even with similar names, stay as they are.
      {"<authority>a</authority><message><body>auth</body></message>",
       "<authority>a</authority><message><body>auth</body></message>"},
      {"a < b", "a < b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutSaslPayloads(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace brixo
