/*
 * Checks the models around a call without a database or a server: the id computed from a call's
 * members, and how Call, Session, SessionUser and CallingBill read themselves from JSON. The cases
 * fix what happens to a field that is absent, has another type than expected or is out of range,
 * and what a model holds after a second read. The last test feeds the same truncated text to each
 * of the four models.
 */
#include "core/user/call.h"

#include <gtest/gtest.h>

#include "core/user/calling_bill.h"
#include "core/user/session.h"
#include "core/user/session_user.h"
#include "support/fixtures.h"
#include "support/log_capture.h"

namespace brixo {
namespace {

using Texts = std::vector<std::string>;

// Uids and numbers go into one list, which is sorted, joined with commas and hashed. {"u1"} with
// {"138"} therefore gives the same id as {"138", "u1"} given as uids alone.
TEST(CallTest, CallIdIgnoresOrderAndTheKindOfMember) {
  const std::string ab = "b345e1dc09f20fdefdea469f09167892";  // MD5 of "a,b"
  EXPECT_EQ(Call::CallIdFromUidsAndNumbers({"b", "a"}, {}), ab);
  EXPECT_EQ(Call::CallIdFromUidsAndNumbers({"a", "b"}, {}), ab);
  EXPECT_EQ(Call::CallIdFromUidsAndNumbers({}, {"b", "a"}), ab);

  const std::string mixed = "c085e369993b4335ebb40acac6496103";  // MD5 of "138,u1"
  EXPECT_EQ(Call::CallIdFromUidsAndNumbers({"u1"}, {"138"}), mixed);
  EXPECT_EQ(Call::CallIdFromUidsAndNumbers({"138", "u1"}, {}), mixed);

  // The repeated member is hashed along with the rest, as "a,a,b".
  EXPECT_NE(Call::CallIdFromUidsAndNumbers({"a", "a", "b"}, {}), ab) << "duplicates stay";
  EXPECT_EQ(Call::CallIdFromUidsAndNumbers({}, {}), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(CallTest, ReadsAHistoryEntry) {
  Call call;
  ASSERT_TRUE(call.InitWithJsonOrDie(test::ReadFixture("call_history_entry.json")));
  EXPECT_EQ(call.id(), "c7d8e9f0a1b2c3d4e5f6a7b8c9d0e1f2");
  EXPECT_EQ(call.type(), Call::kGroup);
  EXPECT_EQ(call.uids(), (Texts{"u1", "u3"}));
  EXPECT_EQ(call.phone_numbers(), (Texts{"13800000001", "13800000002"}));
  EXPECT_TRUE(call.latest_status());
  EXPECT_EQ(call.unread_count(), 2);
  EXPECT_EQ(call.latest_time(), 4102444800) << "after 2038";
}

TEST(CallTest, SecondReadReplacesMembersAndFlagNeedsTheNumberOne) {
  Call call("old", Call::kIndividual, {"x"}, {"1"}, true, 5, 10);
  ASSERT_TRUE(call.InitWithJsonOrDie(test::ReadFixture("call_history_entry.json")));
  // The flag is the JSON value true, not the number 1, and reads as false. The absent id and time
  // are reset to empty and 0 instead of keeping the fixture's values.
  ASSERT_TRUE(call.InitWithJsonOrDie(R"({"members": [{"uid": "u9"}], "latest_status": true})"));
  EXPECT_EQ(call.uids(), Texts{"u9"});
  EXPECT_TRUE(call.phone_numbers().empty());
  EXPECT_FALSE(call.latest_status());
  EXPECT_EQ(call.id(), "");
  EXPECT_EQ(call.latest_time(), 0);
}

TEST(CallTest, SessionKeepsItsCallIdAndClonesWhole) {
  Session session;
  EXPECT_EQ(session.type(), 1);
  session.set_call_id("c1");
  // The duration 61.9 is cut to 61, not rounded. The "call_id" in the text is ignored, as the
  // caller sets that id.
  ASSERT_TRUE(session.InitWithJsonOrDie(
      R"({"start_at": 4102444800, "duration": 61.9, "type": 2, "accepted": 1, "call_id": "x"})"));
  EXPECT_EQ(session.start_at(), 4102444800);
  EXPECT_EQ(session.duration(), 61);
  EXPECT_EQ(session.type(), 2);
  EXPECT_TRUE(session.accepted());
  EXPECT_EQ(session.call_id(), "c1");

  const auto clone = session.Clone();
  EXPECT_EQ(clone->start_at(), 4102444800);
  EXPECT_EQ(clone->call_id(), "c1");
  EXPECT_TRUE(clone->accepted());

  Session fresh;
  ASSERT_TRUE(fresh.InitWithJsonOrDie("{}"));
  EXPECT_EQ(fresh.call_id(), "");
}

// 4294967396 is 2^32 + 100 and reads as 100; -1 wraps to 4294967295.
TEST(CallTest, BillTakesUnsignedAmountsModuloTwoToThe32) {
  CallingBill bill;
  ASSERT_TRUE(bill.InitWithJsonOrDie(
      R"({"uid": "u1", "basic": 600, "addition": 4294967396, "current": -1,
          "start_date": 4102444800})"));
  EXPECT_EQ(bill.uid(), "u1");
  EXPECT_EQ(bill.basic(), 600u);
  EXPECT_EQ(bill.addition(), 100u);
  EXPECT_EQ(bill.current(), 4294967295u);
  EXPECT_EQ(bill.start_date(), 4102444800);
}

TEST(CallTest, ParticipantNeedsTheNumberOneToBeActive) {
  // Starts out active, so the false after the first read comes from the text and not from the
  // initial state.
  SessionUser user("u0", "", true);
  ASSERT_TRUE(user.InitWithJsonOrDie(R"({"uid": "u1", "phone": "138", "active": true})"));
  EXPECT_EQ(user.uid(), "u1");
  EXPECT_EQ(user.phone(), "138");
  EXPECT_FALSE(user.active());
  ASSERT_TRUE(user.InitWithJsonOrDie(R"({"active": 1})"));
  EXPECT_TRUE(user.active());
}

TEST(CallTest, BrokenTextLeavesEachModelAsItWas) {
  Call call("c1", Call::kIndividual, {"u1"}, {}, true, 1, 2);
  Session session;
  session.set_duration(9);
  SessionUser user("u1", "138", true);
  CallingBill bill;
  bill.set_current(5);
  // The shared interface lets one loop run the four readers, each with its own log prefix.
  const std::pair<CodingInterface*, std::string> readers[] = {
      {&call, "Call InitWithJson died with error "},
      {&session, "Session InitWithJson died with error "},
      {&user, "SessionUser InitWithJson died with error "},
      {&bill, "CallingBill InitWithJson died with error "}};
  for (const auto& [reader, prefix] : readers) {
    const test::LogCapture log;
    // The text breaks off after a complete "uid", so a reader that assigned fields while parsing
    // would already have taken "u2".
    EXPECT_FALSE(reader->InitWithJsonOrDie(R"({"uid": "u2", )"));
    EXPECT_TRUE(log.OneErrorStartingWith(prefix)) << prefix;
  }
  EXPECT_EQ(call.uids(), Texts{"u1"});
  EXPECT_EQ(session.duration(), 9);
  EXPECT_EQ(user.uid(), "u1");
  EXPECT_EQ(bill.current(), 5u);
}

}  // namespace
}  // namespace brixo
