#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cocoa/Chat/BXCArrivalOrder.h"
#include "cocoa/Chat/BXCMessage.h"
#include "support/seeded_draw.h"

namespace {

using brixo::test::SeededDraw;

// A copy of `id` from a member: a text, or a voice message whose bubble
// needs its file.
std::shared_ptr<BXCMessage> Copy(const std::string& id, bool voice) {
  auto message = voice ? BXCMessage::createVoiceMessageWithFileName("v.amr", 1)
                       : BXCMessage::createTextMessageWithToChannel("c1", "text", false);
  message->setMessageID(id);
  message->setFromType(BXCMessageFromTypeUser);
  if (voice) message->setEntityJSON(R"({"_id":"v1"})");
  return message;
}

// An order whose fetches wait until the test ends them, and what it routed.
struct Arrivals {
  std::vector<std::shared_ptr<BXCMessage>> heard;
  std::vector<BXCArrivalOrder::Fetched> fetching;
  std::unique_ptr<BXCArrivalOrder> order = std::make_unique<BXCArrivalOrder>(
      [this](const std::shared_ptr<BXCMessage>& message) { heard.push_back(message); },
      [this](const std::shared_ptr<BXCMessage>&, BXCArrivalOrder::Fetched done) {
        fetching.push_back(std::move(done));
      });
};

// Seeded sequences of copies (text and voice, a few ids), their fetches
// ending in any order: every copy is heard once, the copies of
// an id in the order they came, and a copy waits only behind its own id.
TEST(BXCArrivalOrderTest, EveryCopyIsHeardOnceInTheOrderOfItsId) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SeededDraw draw(seed);
    Arrivals arrivals;
    std::vector<std::shared_ptr<BXCMessage>> sent;
    const auto unheard = [&](const std::string& id) {
      const auto of = [&id](const auto& message) { return message->messageID() == id; };
      return std::count_if(sent.begin(), sent.end(), of) -
             std::count_if(arrivals.heard.begin(), arrivals.heard.end(), of);
    };
    for (int step = 0; step < 30; ++step) {
      if (!arrivals.fetching.empty() && draw.Below(2) == 0) {
        const auto at = arrivals.fetching.begin() + draw.Below(int(arrivals.fetching.size()));
        const BXCArrivalOrder::Fetched done = *at;
        arrivals.fetching.erase(at);
        done(true);
        continue;
      }
      const std::string id = draw.Pick({"a", "b", "c", ""});
      const auto copy = Copy(id, draw.Below(2) == 0);
      const bool first = id.empty() || unheard(id) == 0;
      sent.push_back(copy);
      const size_t before = arrivals.heard.size();
      arrivals.order->arrived(copy);
      if (!first) continue;
      EXPECT_EQ(arrivals.heard.size() == before + 1, copy->rowKind() != BXCMessageRowKindVoice)
          << "a copy with none of its id before it waits only for its own file";
    }
    while (!arrivals.fetching.empty()) {
      const BXCArrivalOrder::Fetched done = arrivals.fetching.front();
      arrivals.fetching.erase(arrivals.fetching.begin());
      done(true);
    }
    ASSERT_EQ(arrivals.heard.size(), sent.size());
    for (const char* const id : {"a", "b", "c"}) {
      std::vector<BXCMessage*> order;
      std::vector<BXCMessage*> heard;
      for (const auto& message : sent) {
        if (message->messageID() == id) order.push_back(message.get());
      }
      for (const auto& message : arrivals.heard) {
        if (message->messageID() == id) heard.push_back(message.get());
      }
      EXPECT_EQ(heard, order) << "copies of " << id;
    }
  }
}

// A delegate that lets the front go while it hears a copy hears nothing
// more: the copies behind it are not started, and a fetch that ends later
// finds the order gone.
TEST(BXCArrivalOrderTest, NothingIsHeardOnceTheOrderIsGone) {
  Arrivals arrivals;
  int heard = 0;
  arrivals.order = std::make_unique<BXCArrivalOrder>(
      [&](const std::shared_ptr<BXCMessage>&) {
        ++heard;
        arrivals.order.reset();
      },
      [&](const std::shared_ptr<BXCMessage>&, BXCArrivalOrder::Fetched done) {
        arrivals.fetching.push_back(std::move(done));
      });
  ASSERT_EQ(Copy("a", true)->rowKind(), BXCMessageRowKindVoice);
  arrivals.order->arrived(Copy("a", true));
  arrivals.order->arrived(Copy("a", true));
  arrivals.order->arrived(Copy("b", true));
  ASSERT_EQ(arrivals.fetching.size(), 2u);
  arrivals.fetching.front()(true);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(arrivals.order, nullptr);
  EXPECT_EQ(arrivals.fetching.size(), 2u) << "the copy behind it was started";
  arrivals.fetching.back()(true);
  EXPECT_EQ(heard, 1);
}

}  // namespace
