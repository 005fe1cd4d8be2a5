// Two sessions of one user on one database file (a replaced session still
// storing and the new one) write their batches at once: a batch that reads
// before it writes waits for the other's write lock instead of failing, so
// every row of both is stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/channel/channel_manager.h"
#include "core/chat/chat_manager.h"
#include "core/director/director.h"
#include "core/im/im.h"
#include "core/im/im_manager.h"
#include "core/service/service.h"
#include "core/service/service_manager.h"
#include "core/user/call.h"
#include "core/user/call_manager.h"
#include "core/user/menu.h"
#include "core/user/user_manager.h"
#include "support/seeded_draw.h"
#include "support/test_director.h"
#include "support/test_environment.h"

namespace brixo {
namespace {

// Menus of both sessions go under this one uid, so HasMenu fetches them all together and tells
// them apart by id alone.
constexpr char kRobot[] = "robot";

// One batch write of a session: `count` rows with ids of its own. Channels
// and conversations are shared by both sessions: their tables are made by
// whichever comes first, their members merge.
struct SessionBatch {
  // Differs for each batch of a round, for example "old0" or "new1", so rows of two batches never
  // share an id. Row 3 of "old0" is "old0-3".
  std::string prefix;
  int count;
  std::string Id(int i) const { return prefix + "-" + std::to_string(i); }
};

// Depends on the row number only: row 3 of a channel batch is channel "ch3" whichever session
// writes it, so both sessions write to the same channels.
std::string SharedChannelId(int i) { return "ch" + std::to_string(i); }
// Folds rows onto cv0 to cv3. Row 6 lands in cv2, and a batch of 60 puts 15 messages into each
// conversation.
std::string SharedConversationId(int i) { return "cv" + std::to_string(i % 4); }

// Within one conversation only the id differs between messages; sender, text and time are the
// same. A lookup therefore has to compare ids.
std::unique_ptr<Message> ChannelMessage(const std::string& id, const std::string& channel_id) {
  auto message = std::make_unique<Message>();
  message->messageID = id;
  message->toType = ChannelType::kChannel;
  message->channelID = message->toID = channel_id;
  message->fromID = message->uid = "u2";
  message->text = "hello";
  message->createdAt = 1000;
  return message;
}

// Asks whether the id is present and does not count rows, because other batches put their messages
// into the same conversation.
bool HasMessage(const Director& session, const std::string& channel_id, const std::string& id) {
  const auto messages = session.chat_manager()->FetchMessagesFromCache(channel_id, 0, 2000, 100000,
                                                                       nullptr, nullptr, false);
  return std::any_of(messages.begin(), messages.end(),
                     [&](const auto& message) { return message->messageID == id; });
}

// The members are fetched through the channel's own row, so a channel that was never stored counts
// as a missing member instead of being dereferenced.
bool HasMember(const Director& session, const std::string& channel_id, const std::string& uid) {
  const auto channel = session.channel_manager()->FetchChannelFromCacheByChannelId(channel_id);
  if (!channel) return false;
  const auto members = session.channel_manager()->FetchMembersOfChannelFromCache(*channel);
  return std::any_of(members.begin(), members.end(),
                     [&](const Member& member) { return member.uid == uid; });
}

bool HasMenu(const Director& session, const std::string& id) {
  const auto menus = session.user_manager()->FetchMenusFromCacheByUid(kRobot);
  return std::any_of(menus.begin(), menus.end(), [&](const Menu& menu) { return menu.id() == id; });
}

// A batch write of the caches and how to find each of its rows again.
struct BatchStore {
  const char* name;
  // Returns what the manager's save call reported. Both functions rebuild the row ids from the
  // batch, so nothing has to be carried over from the write to the lookup.
  std::function<bool(const Director&, const SessionBatch&)> store;
  std::function<bool(const Director&, const SessionBatch&, int)> holds;
};

// Built once and kept for the whole run, so the pointers a SessionPlan takes to its entries stay
// valid. The functions capture nothing and get session and batch as arguments, which lets both
// threads use one entry at the same time. A new entry joins the test's outer loop and also the
// draw for the replaced session, so it changes which kinds a seed picks.
const std::vector<BatchStore>& BatchStores() {
  static const std::vector<BatchStore> stores = {
      {"channels with members",
       [](const Director& session, const SessionBatch& batch) {
         ChannelManager::Channels channels;
         for (int i = 0; i < batch.count; ++i) {
           auto channel = std::make_unique<Channel>(SharedChannelId(i), "name", 1, "u1",
                                                    Channel::kPublicChannel, true, false, false);
           // The single member is what sets two writes of the same channel apart. After "old0" and
           // "new0" have both stored ch3, it must list "old0-3" and "new0-3"; a write that
           // replaced the member list would lose one of them.
           channel->set_members({{batch.Id(i), true, "nick"}});
           channels.push_back(std::move(channel));
         }
         return session.channel_manager()->SaveChannelsToCache(channels, 1);
       },
       [](const Director& session, const SessionBatch& batch, int i) {
         return HasMember(session, SharedChannelId(i), batch.Id(i));
       }},
      {"messages",
       [](const Director& session, const SessionBatch& batch) {
         ChatManager::Messages messages;
         for (int i = 0; i < batch.count; ++i) {
           messages.push_back(ChannelMessage(batch.Id(i), SharedConversationId(i)));
         }
         return session.chat_manager()->SaveMessagesToCache(messages, 1);
       },
       [](const Director& session, const SessionBatch& batch, int i) {
         return HasMessage(session, SharedConversationId(i), batch.Id(i));
       }},
      {"users",
       [](const Director& session, const SessionBatch& batch) {
         UserManager::Users users;
         for (int i = 0; i < batch.count; ++i) {
           users.push_back(std::make_unique<User>(batch.Id(i), "name", "Name", "a@brixo.test",
                                                  "a.png", User::kRoleMember, User::kStateActive,
                                                  false, "", "", "", User::kStatusOnline));
         }
         return session.user_manager()->SaveUsersToCache(users, 1);
       },
       [](const Director& session, const SessionBatch& batch, int i) {
         return session.user_manager()->FetchUserFromCacheByUid(batch.Id(i)) != nullptr;
       }},
      {"services",
       [](const Director& session, const SessionBatch& batch) {
         ServiceManager::Services services;
         for (int i = 0; i < batch.count; ++i) {
           services.push_back(std::make_unique<Service>(batch.Id(i), "a.png", "Builds"));
         }
         return session.service_manager()->SaveServicesToCache(services, 1);
       },
       [](const Director& session, const SessionBatch& batch, int i) {
         return session.service_manager()->FetchServiceFromCacheByServiceId(batch.Id(i)) != nullptr;
       }},
      {"ims",
       [](const Director& session, const SessionBatch& batch) {
         IMManager::IMs ims;
         for (int i = 0; i < batch.count; ++i) {
           // Each row gets a peer of its own, such as "new0-2-peer", so no two rows of a round are
           // sessions with the same user.
           ims.push_back(
               std::make_unique<IM>(batch.Id(i), "me", batch.Id(i) + "-peer", "me", 1, false));
         }
         return session.im_manager()->SaveImsToCache(ims, 1);
       },
       [](const Director& session, const SessionBatch& batch, int i) {
         return session.im_manager()->FetchImFromCacheByImId(batch.Id(i)) != nullptr;
       }},
      {"calls",
       [](const Director& session, const SessionBatch& batch) {
         std::vector<std::unique_ptr<Call>> calls;
         for (int i = 0; i < batch.count; ++i) {
           calls.push_back(std::make_unique<Call>(batch.Id(i), Call::kIndividual,
                                                  std::vector<std::string>{batch.Id(i) + "-peer"},
                                                  std::vector<std::string>{}, false, 0, 1));
         }
         return session.call_manager()->SaveCallsToCache(calls);
       },
       [](const Director& session, const SessionBatch& batch, int i) {
         return session.call_manager()->FetchCallFromCacheByCallId(batch.Id(i)) != nullptr;
       }},
      {"robot menus",
       [](const Director& session, const SessionBatch& batch) {
         std::vector<Menu> menus;
         for (int i = 0; i < batch.count; ++i) {
           menus.emplace_back(batch.Id(i), "entry", Menu::kResponseNone, i, Menu::kDefaultParentId,
                              Menu::kDefaultUrl, kRobot, "");
         }
         return session.user_manager()->SaveMenusToCache(menus);
       },
       [](const Director& session, const SessionBatch& batch, int i) {
         return HasMenu(session, batch.Id(i));
       }},
  };
  return stores;
}

// A session's part of a round: its batches, in order.
struct SessionPlan {
  // Runs parallel to `batches`: entry b is the kind of batch b. RunPlan appends to `stored` in the
  // same order, so all three share one index once the plan has run. A plan belongs to one thread
  // until that thread is joined.
  std::vector<const BatchStore*> stores;
  std::vector<SessionBatch> batches;
  std::vector<bool> stored;
};

// The number of batches already in the plan becomes part of the prefix, so "new" gives "new0",
// then "new1". `store` is kept by address and must outlive the plan.
void AddBatch(SessionPlan* plan, const BatchStore& store, const std::string& session,
              test::SeededDraw& draw) {
  const std::string prefix = session + std::to_string(plan->batches.size());
  plan->stores.push_back(&store);
  // The added 1 keeps a batch from being empty, since a batch without rows would leave nothing to
  // look up.
  plan->batches.push_back({prefix, 1 + draw.Below(60)});
}

// Both threads spin on `go`, so neither finishes its plan before the other has started. A batch
// that fails is recorded and the next one still runs; the checks wait until the threads are
// joined.
void RunPlan(const Director& session, SessionPlan* plan, const std::atomic<bool>& go) {
  while (!go.load()) std::this_thread::yield();
  for (size_t b = 0; b < plan->batches.size(); ++b) {
    plan->stored.push_back(plan->stores[b]->store(session, plan->batches[b]));
  }
}

class TwoSessionsTest : public ::testing::Test {
 protected:
  // Installing a test director makes it the default one, so the last round's director is dropped
  // here before another test starts.
  void TearDown() override { Director::ResetDefaultDirector(nullptr); }

  // Every batch of `plan` said it was stored, and every row of it reads back.
  static void ExpectStored(const Director& reader, const SessionPlan& plan) {
    // Expectations rather than assertions, so one lost row does not hide the others. Rows are
    // looked up even when the batch reported failure, which shows how much of it is there.
    for (size_t b = 0; b < plan.batches.size(); ++b) {
      const SessionBatch& batch = plan.batches[b];
      SCOPED_TRACE(std::string(plan.stores[b]->name) + " " + batch.prefix);
      EXPECT_TRUE(plan.stored[b]) << "the batch was rolled back";
      for (int i = 0; i < batch.count; ++i) {
        EXPECT_TRUE(plan.stores[b]->holds(reader, batch, i)) << batch.Id(i);
      }
    }
  }
};

// Each batch store of the new session against a seeded run of the replaced
// session's batches of every kind, both on their own connection to the file.
TEST_F(TwoSessionsTest, EveryBatchOfBothSessionsIsStored) {
  const std::vector<BatchStore>& stores = BatchStores();
  for (const BatchStore& store : stores) {
    // The seed fixes the kinds and sizes of the batches, not how the threads interleave, so a
    // failing seed may need several runs to fail again.
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(store.name) + ", seed " + std::to_string(seed));
      // A new directory for each round. Ids repeat between rounds, so "new0-0" left from an
      // earlier one would satisfy the lookup without having been written.
      const std::string root = test::MakeTempDir("two-sessions");
      // Same root and user twice: the second install takes over as default, while this pointer
      // keeps the first session alive and able to store.
      const std::shared_ptr<Director> replaced = test::InstallTestDirector(root, "me");
      const std::shared_ptr<Director> current = test::InstallTestDirector(root, "me");
      test::SeededDraw draw(seed);
      SessionPlan mine;
      SessionPlan theirs;
      // All draws are made on this thread before the others start, so the plans depend on the seed
      // alone. The count is drawn once, in the loop's first clause.
      for (int n = 1 + draw.Below(3); n > 0; --n) AddBatch(&mine, store, "new", draw);
      for (int n = 2 + draw.Below(4); n > 0; --n) {
        AddBatch(&theirs, stores[draw.Below(static_cast<int>(stores.size()))], "old", draw);
      }
      std::atomic<bool> go{false};
      std::thread old_session([&] { RunPlan(*replaced, &theirs, go); });
      std::thread new_session([&] { RunPlan(*current, &mine, go); });
      // Set only after both threads exist. Without it they would spin forever and the joins below
      // would not return.
      go = true;
      // The threads refer to locals of this round and append to `stored`, so both must have ended
      // before the plans are read or the round's scope closes.
      old_session.join();
      new_session.join();

      ExpectStored(*current, mine);
      // The old session's rows are read through the new session too, so they must have reached the
      // shared file.
      ExpectStored(*current, theirs);
    }
  }
}

}  // namespace
}  // namespace brixo
