/*
 * Tests the object-API value classes as independent copies of core values: a wrapper is built from
 * loose arguments or from a core object, read back through its accessors, and in many cases
 * changed to show that the core object keeps its old value. Other checks fix the conversions at
 * that boundary, such as doubles cut to whole numbers, texts that read as nullopt and image sizes
 * put into buckets. The tests share no objects of their own, but the signed-in user comes from the
 * process-wide default Director, which one test installs and clears again.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cocoa/BXCAttachment.h"
#include "cocoa/BXCAttachmentField.h"
#include "cocoa/BXCCall.h"
#include "cocoa/BXCCallingBill.h"
#include "cocoa/BXCMenu.h"
#include "cocoa/BXCObjcAdapter.h"
#include "cocoa/BXCPreference.h"
#include "cocoa/BXCSession.h"
#include "cocoa/BXCSessionUser.h"
#include "cocoa/BXCTeam.h"
#include "cocoa/BXCToken.h"
#include "cocoa/BXCUser.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/director/director.h"
#include "support/fixtures.h"
#include "support/test_director.h"
#include "support/test_environment.h"

namespace brixo::test {
namespace {

using Texts = std::vector<std::string>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::shared_ptr<BXCUser> UserWithAvatar(const std::string& avatar) {
  return BXCUser::createWithUserID("u2", "bob", "", "", avatar, 1, 1, "", "", "");
}

// Width and height are multiplied by the scale and raised separately to 40, 80, 160 or 320, so
// 20x100 at scale 1 gives 40x160, and 30 at scale 2 is 60, hence 80. The scale loses its fraction
// first: 40 at 1.9 counts as 40, not 76. A NaN or negative side ends in the smallest bucket, even
// with a huge scale.
TEST(BXCUserTest, AvatarAddressBucketsEachSide) {
  const std::shared_ptr<BXCUser> user = UserWithAvatar("face.png");
  const std::string base = BXC_USER_AVATAR_URL() + "/face_";
  const struct {
    double width;
    double height;
    double scale;
    const char* size;
  } cases[] = {
      {40, 40, 1, "40x40"},   {41, 41, 1, "80x80"},       {80, 80, 1, "80x80"},
      {81, 81, 1, "160x160"}, {160, 160, 1, "160x160"},   {161, 161, 1, "320x320"},
      {30, 30, 2, "80x80"},   {20, 100, 1, "40x160"},     {41.9, 41.9, 1.5, "80x80"},
      {40, 40, 1.9, "40x40"}, {kNaN, -5, 1e300, "40x40"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(user->headerURLWithViewSize({c.width, c.height}, c.scale), base + c.size + ".png")
        << c.width << "x" << c.height << " @" << c.scale;
  }
  // Only the first two dot-separated pieces of the name are used, so "a.b.png" yields a_80x80.b
  // and the png ending is dropped; 36 at scale 2 is 72, which falls in the 80 bucket.
  EXPECT_EQ(UserWithAvatar("a.b.png")->headerURLWithViewSize({36, 36}, 2),
            BXC_USER_AVATAR_URL() + "/a_80x80.b");
  EXPECT_EQ(user->headerURLWithViewSize({36, 36}), std::nullopt);
  for (const char* avatar : {"", "noextension"}) {
    EXPECT_EQ(UserWithAvatar(avatar)->headerURLWithViewSize({36, 36}, 2), std::nullopt) << avatar;
  }
}

TEST(BXCUserTest, CopiesTheCoreUserAndAnswersForTheSignedInOne) {
  // Without a default director there is no signed-in user, so these two checks must run before one
  // is installed below.
  EXPECT_EQ(BXCUser::me(), nullptr);
  EXPECT_EQ(UserWithAvatar("")->JIDUsername(), std::nullopt);

  const User core("u3", "cat", "Cat", "cat@x", "cat.png", User::kRoleBot, User::kStateActive, true,
                  "+49", "Chef", "Kitchen", User::kStatusBusy);
  const std::shared_ptr<BXCUser> cat = BXCUser::userWithCoreUser(core);
  EXPECT_EQ((Texts{cat->userID(), cat->name(), cat->displayName(), cat->email(), cat->headerURL(),
                   cat->phoneNumber(), cat->jobTitle(), cat->department(), cat->jid()}),
            (Texts{"u3", "cat", "Cat", "cat@x", "cat.png", "+49", "Chef", "Kitchen", "cat"}));
  EXPECT_EQ(cat->role(), 5u);
  EXPECT_TRUE(cat->isBot());
  EXPECT_EQ(cat->status(), BXCStatusTypeBusy);
  EXPECT_FALSE(cat->coreUser().deleted());
  cat->setStatus(BXCStatusTypeAway);
  cat->setRole(4);
  EXPECT_EQ(core.status(), User::kStatusBusy);
  EXPECT_FALSE(cat->isBot());

  const std::shared_ptr<Director> director = InstallTestDirector(MakeTempDir("bxc_user"));
  const std::shared_ptr<BXCUser> me = BXCUser::me();
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(me->userID(), "u1");
  EXPECT_TRUE(me->isEqualToUser(*BXCUser::userWithCoreUser(*director->me())));
  EXPECT_FALSE(me->isEqualToUser(*cat));
  // The answer names the signed-in user u1 although cat is u3: the method depends on the default
  // director, not on the object it is called on.
  EXPECT_EQ(cat->JIDUsername(), "u1@brixo.test");
  // Clears process-wide state, so that a later test, or a repeat of this one, starts with no
  // signed-in user as its first check expects.
  Director::ResetDefaultDirector(nullptr);
}

TEST(BXCTeamTest, KeepsIdNameAndSubdomainApart) {
  const std::shared_ptr<BXCTeam> team = BXCTeam::createWithTeamID("t", "n", "s");
  const std::shared_ptr<BXCTeam> copy = BXCTeam::teamWithCoreTeam(team->coreTeam());
  for (const auto& t : {team, copy, BXCTeam::teamWithTeamID("t", "n", "s")}) {
    EXPECT_EQ((Texts{t->teamID(), t->name(), t->subdomain()}), (Texts{"t", "n", "s"}));
  }
  EXPECT_EQ(team->coreTeam().subdomain(), "s");
  EXPECT_EQ(team->coreTeam().name(), "n");
}

// The XMPP login is put together from the core texts: the user name is the uid plus "@brixo.test",
// and the password is the XMPP token.
TEST(BXCTokenTest, ReadsTheFourTextsAndTheXmppCredentials) {
  const Token core("u1", "http", "xmpp", "secret");
  const std::shared_ptr<BXCToken> token = BXCToken::tokenWithCoreToken(core);
  EXPECT_EQ((Texts{token->uid(), token->httpToken(), token->xmppToken(), token->secret(),
                   token->XMPPUsername(), token->XMPPPassword()}),
            (Texts{"u1", "http", "xmpp", "secret", "u1@brixo.test", "xmpp"}));
}

TEST(BXCCallTest, NumbersAreTruncatedToDefinedValues) {
  const std::shared_ptr<BXCCall> call =
      BXCCall::createWithCallID("", 2, {"a", "b"}, {}, true, 2, 1.9);
  EXPECT_EQ(call->callID(), "");
  EXPECT_EQ(call->type(), 2u);
  EXPECT_EQ(call->numMissed(), 2u);
  EXPECT_EQ(call->lastCalledAt(), 1.0);
  EXPECT_TRUE(call->isAcceptedLastTime());

  // The fraction is cut toward zero, so -1.5 becomes -1, not -2. Talk time then keeps 32 unsigned
  // bits: -1 reads as 4294967295 and 2^32 + 3 as 3. For 1e30 the call time stops at the largest
  // signed 64-bit value, which compares as 2^63 in a double, while talk time is 0; the low bits of
  // that limit would give 4294967295 instead, so the two conversions cannot share one clamp. NaN
  // gives 0 in both.
  const struct {
    double in;
    double last_called;
    double talk_time;
  } cases[] = {
      {59.7, 59.0, 59.0},
      {-1.5, -1.0, 4294967295.0},
      {1e30, 9223372036854775807.0, 0.0},
      {kNaN, 0.0, 0.0},
      {4294967296.0 + 3, 4294967299.0, 3.0},
  };
  for (const auto& c : cases) {
    call->setLastCalledAt(c.in);
    EXPECT_EQ(call->lastCalledAt(), c.last_called) << c.in;
    EXPECT_EQ(BXCCallingBill::createWithUID("u", c.in, 0, c.in, c.in)->remainingTalkTime(),
              c.talk_time)
        << c.in;
    EXPECT_EQ(BXCSession::createWithStartedAt(c.in, c.in, false, 1, "c")->talkTime(), c.talk_time)
        << c.in;
  }
  // The value is 2^32 + 5 and the count keeps only its low 32 bits, which leaves 5.
  call->setNumMissed(0x1'0000'0005ULL);
  EXPECT_EQ(call->numMissed(), 5u);
}

TEST(BXCCallTest, SettersChangeOneFieldOfTheWrapperOnly) {
  const Call core("c1", Call::kGroup, {"a", "b"}, {}, false, 7, 1'700'000'000);
  const std::shared_ptr<BXCCall> call = BXCCall::callWithCoreCall(core);
  EXPECT_EQ(call->UIDs(), (Texts{"a", "b"}));
  EXPECT_TRUE(call->phoneNumbers().empty());
  call->setPhoneNumbers({"+1", "+2"});
  EXPECT_EQ(call->phoneNumbers(), (Texts{"+1", "+2"}));
  EXPECT_EQ(call->UIDs(), (Texts{"a", "b"}));
  EXPECT_EQ(call->callID(), "c1");
  EXPECT_EQ(call->numMissed(), 7u);
  EXPECT_EQ(call->lastCalledAt(), 1'700'000'000.0);
  call->setUIDs({});
  call->setType(1);
  call->setAcceptedLastTime(true);
  // These fields were set on the wrapper above; the core call must still hold what it was built
  // with.
  EXPECT_TRUE(core.phone_numbers().empty());
  EXPECT_EQ(core.uids(), (Texts{"a", "b"}));
  EXPECT_EQ(core.type(), Call::kGroup);
  EXPECT_FALSE(core.latest_status());
}

TEST(BXCCallTest, SessionsParticipantsAndBillsCopyTheirCoreObjects) {
  Session core_session;
  core_session.set_start_at(1'700'000'000);
  core_session.set_duration(-1);
  core_session.set_accepted(true);
  core_session.set_call_id("c1");
  const std::shared_ptr<BXCSession> session = BXCSession::sessionWithCoreSession(core_session);
  EXPECT_EQ(session->startedAt(), 1'700'000'000.0);
  EXPECT_EQ(session->talkTime(), 4294967295.0);
  EXPECT_TRUE(session->isAccepted());
  EXPECT_EQ(session->callID(), "c1");
  session->setCallID("c2");
  EXPECT_EQ(core_session.call_id(), "c1");

  // An empty uid or phone number reads as nullopt, so a participant can be known by either one
  // alone. This differs from BXCCall, where an empty call id stays an empty text.
  const std::shared_ptr<BXCSessionUser> number = BXCSessionUser::createWithUID("", "+49", true);
  EXPECT_EQ(number->UID(), std::nullopt);
  EXPECT_EQ(number->phoneNumber(), "+49");
  const SessionUser core_member("u1", "", false);
  const std::shared_ptr<BXCSessionUser> member =
      BXCSessionUser::sessionUserWithCoreSessionUser(core_member);
  EXPECT_EQ(member->UID(), "u1");
  EXPECT_EQ(member->phoneNumber(), std::nullopt);
  member->setPhoneNumber("+1");
  member->setActive(true);
  EXPECT_EQ(member->phoneNumber(), "+1");
  EXPECT_EQ(member->UID(), "u1");
  EXPECT_EQ(core_member.phone(), "");

  CallingBill core_bill;
  core_bill.set_uid("u1");
  core_bill.set_basic(600);
  core_bill.set_current(0xffffffffu);
  const std::shared_ptr<BXCCallingBill> bill = BXCCallingBill::callingBillWithCoreBill(core_bill);
  EXPECT_EQ(bill->UID(), "u1");
  EXPECT_EQ(bill->basicTalkTime(), 600.0);
  EXPECT_EQ(bill->remainingTalkTime(), 4294967295.0);
  bill->setBasicTalkTime(59.7);
  EXPECT_EQ(bill->basicTalkTime(), 59.0);
  EXPECT_EQ(core_bill.basic(), 600u);
}

TEST(BXCMenuTest, DefaultParentAndAddressReadAsNil) {
  const std::shared_ptr<BXCMenu> top =
      BXCMenu::createWithMenuID("m1", "Deploy", 1, 2, std::nullopt, std::nullopt, "bot", "s1");
  EXPECT_EQ(top->parentID(), std::nullopt);
  EXPECT_EQ(top->URL(), std::nullopt);
  // The core menu marks a missing parent with kDefaultParentId; the wrapper turns that marker into
  // nullopt, so callers need not know it.
  EXPECT_EQ(BXCMenu::menuWithCoreMenu(Menu("m2", "Sub", Menu::kResponseNone, 0,
                                           Menu::kDefaultParentId, "https://x", "bot", "s1"))
                ->parentID(),
            std::nullopt);

  const std::shared_ptr<BXCMenu> child = BXCMenu::menuWithCoreMenu(
      Menu("m3", "Status", Menu::ResponseType{2}, 4, "m1", "https://x/s", "bot", "s1"));
  EXPECT_EQ((Texts{child->menuID(), child->name(), *child->parentID(), *child->URL(), child->UID(),
                   child->serviceID()}),
            (Texts{"m3", "Status", "m1", "https://x/s", "bot", "s1"}));
  EXPECT_EQ(child->responseType(), 2u);
  EXPECT_EQ(child->position(), 4u);
  // An empty parent id is not the default marker and must survive as an empty text, distinct from
  // nullopt.
  EXPECT_EQ(BXCMenu::createWithMenuID("m4", "", 0, 0, "", "", "bot", "s1")->parentID(), "");
}

TEST(BXCPreferenceTest, CopiesEveryFieldThroughTheJsonForm) {
  EXPECT_TRUE(BXCPreference::create()->isShowNotificationPreview());
  EXPECT_EQ(BXCPreference::create()->pushNotificationSetting(), 2u);

  Preference core;
  ASSERT_TRUE(core.InitWithJsonOrDie(ReadFixture("preference.json")));
  const std::shared_ptr<BXCPreference> preference =
      BXCPreference::preferenceWithCorePreference(core);
  EXPECT_EQ(preference->UID(), core.uid());
  EXPECT_EQ(preference->pushNotificationSetting(), 3u);
  for (const char* channel : {"57318c4e2b7f4a0012c3d9e1", "57318d102b7f4a0012c3d9f3", "other"}) {
    EXPECT_EQ(preference->pushNotificationSettingForChannelID(channel),
              static_cast<uint64_t>(core.PushNotificationTypeForChannel(channel)))
        << channel;
  }
  preference->setPushNotificationSetting(1);
  preference->setShowNotificationPreview(false);
  // A channel without its own setting follows the global one, so the 1 set above is what "other"
  // now reports.
  EXPECT_EQ(preference->pushNotificationSettingForChannelID("other"), 1u);
  EXPECT_FALSE(preference->isShowNotificationPreview());
  EXPECT_EQ(core.global_type(), Preference::PushNotificationType{3});
}

TEST(BXCAttachmentTest, ReadsTheCardAndItsFields) {
  // The wrapper takes ownership of the core object, so nothing can be compared against core after
  // the move; the expected texts are literals instead.
  auto core = std::make_unique<Attachment>();
  ASSERT_TRUE(core->InitWithJsonOrDie(ReadFixture("attachment_card.json")));
  const std::shared_ptr<BXCAttachment> card =
      BXCAttachment::attachmentWithCoreAttachment(std::move(core));
  EXPECT_EQ((Texts{card->fallback(), card->color(), card->authorName(), card->title(), card->text(),
                   card->imageURL()}),
            (Texts{"Build 512 passed", "#36a64f", "ci-bot", "Build 512", "All 812 tests passed",
                   "https://ci.acme.example/b/512/graph.png"}));
  const auto fields = card->fields();
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ((Texts{fields[0]->name(), fields[0]->value()}), (Texts{"Branch", "main"}));
  EXPECT_TRUE(fields[0]->isShortValue());
  EXPECT_FALSE(fields[1]->isShortValue());

  // A card without fields gives an empty list, while a null core object gives no wrapper at all.
  EXPECT_TRUE(BXCAttachment::attachmentWithCoreAttachment(std::make_unique<Attachment>())
                  ->fields()
                  .empty());
  EXPECT_EQ(BXCAttachment::attachmentWithCoreAttachment(nullptr), nullptr);
}

TEST(BXCObjcAdapterTest, ListsKeepTheirOrder) {
  // Unsorted and with an empty text in the middle, so a conversion that sorted or skipped empties
  // would be caught.
  const Texts texts{"b", "", "a"};
  EXPECT_EQ(BXCObjcAdapter::objcArrayOfNSStringFromStringVector(
                BXCObjcAdapter::stringVectorsFromArrayOfNSString(texts)),
            texts);
  EXPECT_TRUE(BXCObjcAdapter::objcArrayOfNSStringFromStringVector({}).empty());
}

}  // namespace
}  // namespace brixo::test
