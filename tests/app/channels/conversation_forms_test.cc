/*
 * Runs the forms that create a public channel and a private group through the same checks against
 * the local test service. Each form is opened from its table entry, filled in and submitted or
 * cancelled, while an observer in the fixture gathers the create notifications. The outcome is
 * judged by the recorded request bodies, the gathered posts, the logged failure lines and whether
 * the window is still shown. Replies are set up before Create is pressed, and pending events are
 * drained before anything is counted.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/channels/ConversationFormViewController.h"
#include "app/kit/Constants.h"
#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/ViewController/WindowController.h"
#include "tests/app/support/app_session_fixture.h"
#include "tests/app/support/message_capture.h"

namespace brixo::test {
namespace {

constexpr char kCreatePath[] = "/api/channel";

// What differs between the two forms; the tests loop over these values instead of repeating
// themselves for each scene.
struct FormKind {
  const char* scene;
  int visibility;
  const QString& (*notification)();
  QString description;
  // A prefix only: it ends in a space, and the error's description is expected after it.
  QString failureLog;
};

// The table is built on the first call and lives until the program ends, so references to its
// entries stay valid throughout a test.
const std::vector<FormKind>& FormKinds() {
  static const std::vector<FormKind> kinds = {
      {"NewChannelViewController", 1, &channelDidCreateNotification,
       "This will create a new public channel that anyone on your team can join.",
       "Channel created failed "},
      {"NewGroupViewController", 2, &groupDidCreateNotification,
       "A private group is only visible to its members, and only members of a private group can "
       "read or search its contents.",
       "Group created failed "},
  };
  return kinds;
}

// One post of a create notification, with whether the form's window was
// still shown at that moment.
struct Post {
  QString object;
  bool formWindowShown;
};

class ConversationFormsTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(SignIn("u1"), nullptr);
  }

  // The form in a window of its own; its posts land in posts_.
  ConversationFormViewController* ShowForm(const FormKind& kind) {
    window_ = ShowScene(QString::fromLatin1(kind.scene));
    if (!window_) return nullptr;
    auto* const form =
        qobject_cast<ConversationFormViewController*>(window_->contentViewController());
    // The pointer turns null if the window is destroyed, so a post that arrives later records
    // false instead of touching a dead widget.
    QPointer<QWidget> formWindow = window_->window();
    // Storing the new token replaces that of an earlier form, which keeps one post from being
    // recorded by two observers.
    observer_ = ScreenNotificationCenter::defaultCenter().addObserver(
        kind.notification(), [this, formWindow](const Notification& notification) {
          posts_.push_back({notification.object.toString(), formWindow && formWindow->isVisible()});
        });
    return form;
  }

  // Requests to create a conversation so far.
  size_t CreateRequests() {
    size_t count = 0;
    // The predicate's result adds 1 for a matching event and 0 for the others.
    for (const Json& event : service().Events()) count += IsRequest("POST", kCreatePath)(event);
    return count;
  }

  static std::vector<QString> FailureLines(const MessageCapture& messages, const QString& prefix) {
    std::vector<QString> lines;
    for (const QString& message : messages.messages()) {
      if (message.startsWith(prefix)) lines.push_back(message);
    }
    return lines;
  }

  std::shared_ptr<WindowController> window_;
  // Held by the fixture and not by the form, so posts are still recorded after the form is gone.
  ScreenNotificationCenter::Token observer_;
  std::vector<Post> posts_;
};

TEST_F(ConversationFormsTest, CreateSendsTheFieldsAsTypedThenClosesAndAnnouncesTheNewIdOnce) {
  for (const FormKind& kind : FormKinds()) {
    SCOPED_TRACE(kind.scene);
    // Both kinds run in one fixture, so posts from the first pass would otherwise count in the
    // second.
    posts_.clear();
    const size_t requestsBefore = CreateRequests();
    // The id differs for each scene, so a post left over from the other form could not pass for
    // this one.
    const std::string newID = std::string("new-") + kind.scene;
    Reply("POST", kCreatePath,
          {{"code", 200},
           {"data", {{"_id", newID}, {"name", "   "}, {"visibility", kind.visibility}}}});
    ConversationFormViewController* const form = ShowForm(kind);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->descLabel()->text(), kind.description);
    EXPECT_EQ(form->createButton()->text(), QStringLiteral("Create"));
    EXPECT_EQ(form->cancelButton()->text(), QStringLiteral("Cancel"));

    // An empty name sends nothing; blanks are a name.
    QTest::mouseClick(form->createButton(), Qt::LeftButton);
    form->nameTextField()->setText(QStringLiteral("   "));
    QTest::mouseClick(form->createButton(), Qt::LeftButton);

    const Json request = RequestEvent("POST", kCreatePath);
    // The body is compared as text, so key order and spacing matter too. For the public channel it
    // ends in "visibility": 1}, and the name keeps its three blanks.
    EXPECT_EQ(json::Text(request, "body"),
              R"({"default_uids": "", "desc": "", "name": "   ", "visibility": )" +
                  std::to_string(kind.visibility) + "}");
    ASSERT_TRUE(WaitFor([&] { return !posts_.empty(); }));
    // Waiting stops at the first post; draining gives a second one the chance to show up before
    // the exact count.
    DrainEvents();
    ASSERT_EQ(posts_.size(), 1u);
    EXPECT_EQ(posts_[0].object, QString::fromStdString(newID));
    EXPECT_FALSE(posts_[0].formWindowShown) << "the form closes before it announces";
    EXPECT_EQ(CreateRequests(), requestsBefore + 1) << "the empty name went nowhere";
  }
}

TEST_F(ConversationFormsTest, RefusedCreateLogsOneLineAndKeepsTheFormAndItsFields) {
  for (const FormKind& kind : FormKinds()) {
    SCOPED_TRACE(kind.scene);
    Reply("POST", kCreatePath, {{"code", 1005}});
    ConversationFormViewController* const form = ShowForm(kind);
    ASSERT_NE(form, nullptr);
    // Capturing starts afresh in each pass and before the click, so the lines counted belong to
    // this refusal.
    MessageCapture messages;
    // Markup and a %2 placeholder could be changed by rich text or string formatting; the checks
    // below expect them untouched in the field and in the request.
    form->nameTextField()->setText(QStringLiteral("<b>ops</b> %2"));
    form->purposeTextField()->setText(QStringLiteral("on call"));
    QTest::mouseClick(form->createButton(), Qt::LeftButton);

    ASSERT_TRUE(WaitFor([&] { return !FailureLines(messages, kind.failureLog).empty(); }));
    DrainEvents();
    const std::vector<QString> lines = FailureLines(messages, kind.failureLog);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_GT(lines[0].size(), kind.failureLog.size()) << "the error's description follows";
    EXPECT_TRUE(posts_.empty());
    EXPECT_TRUE(window_->window()->isVisible());
    EXPECT_EQ(form->nameTextField()->text(), QStringLiteral("<b>ops</b> %2"));
    EXPECT_EQ(form->purposeTextField()->text(), QStringLiteral("on call"));
    EXPECT_EQ(json::Text(RequestEvent("POST", kCreatePath), "body"),
              R"({"default_uids": "", "desc": "on call", "name": "<b>ops</b> %2", "visibility": )" +
                  std::to_string(kind.visibility) + "}");
    // A refused form stays open, so it is closed by hand before the next kind is shown.
    window_->close();
  }
}

// From the keyboard: Escape presses Cancel, Return presses Create.
TEST_F(ConversationFormsTest, EscapeCancelsAndReturnCreates) {
  const FormKind& kind = FormKinds()[0];
  ConversationFormViewController* form = ShowForm(kind);
  ASSERT_NE(form, nullptr);
  form->nameTextField()->setText(QStringLiteral("ops"));
  // The key goes to the text field and not to the button, so the form itself has to turn it into
  // Cancel.
  QTest::keyClick(form->nameTextField(), Qt::Key_Escape);
  EXPECT_FALSE(window_->window()->isVisible());
  DrainEvents();
  EXPECT_EQ(CreateRequests(), 0u);

  form = ShowForm(kind);
  ASSERT_NE(form, nullptr);
  form->nameTextField()->setText(QStringLiteral("ops"));
  QTest::keyClick(form->nameTextField(), Qt::Key_Return);
  EXPECT_TRUE(WaitFor([this] { return CreateRequests() == 1; }));
}

TEST_F(ConversationFormsTest, CancelSendsNothingButACreateHeldPastCancelStillAnnouncesOnce) {
  const FormKind& kind = FormKinds()[0];
  ConversationFormViewController* form = ShowForm(kind);
  ASSERT_NE(form, nullptr);
  form->nameTextField()->setText(QStringLiteral("ops"));
  QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(window_->window()->isVisible());
  DrainEvents();
  EXPECT_EQ(CreateRequests(), 0u);
  EXPECT_TRUE(posts_.empty());

  // The service holds its answer until Release, which leaves time to cancel and destroy the form
  // while the request is under way.
  Route(
      "POST", kCreatePath,
      {{"hold", true}, {"body", {{"code", 200}, {"data", {{"_id", "late"}, {"visibility", 1}}}}}});
  form = ShowForm(kind);
  ASSERT_NE(form, nullptr);
  const QPointer<ConversationFormViewController> watched(form);
  form->nameTextField()->setText(QStringLiteral("ops"));
  QTest::mouseClick(form->createButton(), Qt::LeftButton);
  // Cancel must come after the request has reached the service; pressed earlier, it might test a
  // form that had sent nothing.
  EXPECT_EQ(WaitHeld(), kCreatePath);
  QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
  // The fixture shares ownership of the window, so its reference has to go before the form can be
  // destroyed.
  window_.reset();
  ASSERT_TRUE(WaitFor([&] { return watched.isNull(); })) << "the closed form is let go of";

  // The answer arrives only now, with the form already destroyed, so the announcement cannot
  // depend on the form being alive.
  Release("POST", kCreatePath);
  ASSERT_TRUE(WaitFor([&] { return !posts_.empty(); }));
  DrainEvents();
  ASSERT_EQ(posts_.size(), 1u);
  EXPECT_EQ(posts_[0].object, QStringLiteral("late"));
}

}  // namespace
}  // namespace brixo::test
