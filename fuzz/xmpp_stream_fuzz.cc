// The XMPP stream as the engine thread reads it: the stanza guard in front of
// gloox's parser. However the bytes come and however they are cut into reads,
// the parser gets the same bytes, and no stanza it builds is nested past the
// guard's limit.
#include <gloox/parser.h>
#include <gloox/tag.h>
#include <gloox/taghandler.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/xmpp/stanza_guard.h"
#include "fuzz/fuzz_input.h"

namespace {

// Small enough for the fuzzer to go past; the seeds over the size limit are
// just past it.
constexpr size_t kStanzaBytes = 1024;

struct Read {
  brixo::StanzaGuard::Verdict verdict = brixo::StanzaGuard::Verdict::kPass;
  std::string passed;
  std::vector<brixo::StanzaGuard::Skip> skipped;
};

Read Guard(const std::string& stream, size_t piece) {
  brixo::StanzaGuard guard(kStanzaBytes);
  Read read;
  for (size_t at = 0; at < stream.size(); at += piece) {
    read.verdict =
        guard.Scan(std::string_view(stream).substr(at, piece), &read.passed, &read.skipped);
  }
  return read;
}

// Levels below `root`, walked without recursion.
int Depth(const gloox::Tag* root) {
  int deepest = 0;
  std::vector<std::pair<const gloox::Tag*, int>> open = {{root, 1}};
  while (!open.empty()) {
    const auto [tag, depth] = open.back();
    open.pop_back();
    if (depth > deepest) deepest = depth;
    for (const gloox::Tag* child : tag->children()) open.emplace_back(child, depth + 1);
  }
  return deepest;
}

class DepthCheck : public gloox::TagHandler {
 public:
  void handleTag(gloox::Tag* tag) override {
    if (Depth(tag) > brixo::StanzaGuard::kMaxDepth) __builtin_trap();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte sets the size of the reads.
  const size_t piece = data[0] % 97 + 1;
  const std::string stream = brixo::fuzz::Text(data + 1, size - 1);
  const Read whole = Guard(stream, stream.size() + 1);
  const Read pieces = Guard(stream, piece);
  if (whole.verdict != pieces.verdict || whole.passed != pieces.passed ||
      whole.skipped != pieces.skipped) {
    __builtin_trap();
  }
  DepthCheck check;
  gloox::Parser parser(&check);
  std::string passed = whole.passed;
  parser.feed(passed);
  return 0;
}
