/*
 * Drives the app's delegate and screens inside the test process, by typed keys and clicks, against
 * the service the base fixture provides. SetUp swaps process-wide state (credential store, version
 * text, animation time) and TearDown resets it. Signing in fills main_, which List, Chat and Quit
 * dereference, so they need a sign-in first. Quit drops the session without ending the process,
 * and StartAgain begins anew. The remaining helpers read the list's model, or the service's record
 * and scenario.
 */
#include "tests/app/support/demo_walk_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <utility>

#include "app/chat/ChatViewController.h"
#include "app/kit/Animation.h"
#include "app/kit/BXKKeychain.h"
#include "app/kit/BackgroundWork.h"
#include "app/kit/TeamNames.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/WindowManager.h"
#include "app/sessions/SessionViewController.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/BundleVersion.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/SubdomainViewController.h"
#include "cocoa/Authorization/BXCAuth.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCIM.h"
#include "core/xmpp/xmpp_client.h"
#include "tests/app/support/memory_credential_store.h"

namespace brixo::test {
namespace {

constexpr char kSignOutPath[] = "/api/user/signout";
constexpr char kListingPath[] = "/api/channels?filter=all";

template <typename Widget>
Widget* Child(ViewController& screen, const char* name) {
  auto* const widget = screen.view()->findChild<Widget*>(QLatin1String(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

}  // namespace

void DemoWalkTest::SetUp() {
  DemoSessionTest::SetUp();
  // A fatal failure in the base returns from the base's SetUp alone, so without this check the
  // rest would be built on a session that did not come up.
  if (HasFatalFailure()) return;
  previousStore_ =
      BXKKeychain::sharedKeychain().replaceStore(std::make_unique<MemoryCredentialStore>());
  // As new as the service's client, so no update prompt comes in between.
  BundleVersion::setTextForTesting(QStringLiteral("100"));
  MakeDelegate();
  // Panels and lists slide in as they do in the program.
  Animation::setDefaultDurationMs(Animation::kProgramDurationMs);
}

// The count restarts with the delegate, so a check sees the quit requests of the current start
// alone. The function holds this, which the delegate, a member, does not outlive.
void DemoWalkTest::MakeDelegate() {
  delegate_ = std::make_unique<AppDelegate>();
  quitRequests_ = 0;
  // Every window closing on the way to the main window must not end the app.
  delegate_->setQuitFunction([this] { ++quitRequests_; });
}

void DemoWalkTest::TearDown() {
  Animation::setDefaultDurationMs(0);
  // The pointer goes before the windows that hold its screen, and the default window is unset
  // before they close. Events are drained while the delegate still exists, so what the closing
  // windows queued finds it.
  main_ = nullptr;
  WindowManager::sharedManager().setDefaultWindow(nullptr);
  WindowController::closeAll();
  DrainEvents();
  delegate_.reset();
  BundleVersion::setTextForTesting(QString());
  DemoSessionTest::TearDown();
  // Last, so that whatever the base class still reads or writes on its way down meets the memory
  // store.
  BXKKeychain::sharedKeychain().replaceStore(std::move(previousStore_));
}

SubdomainViewController& DemoWalkTest::ShowFirstWindow() {
  const std::shared_ptr<WindowController> first = WindowController::create(
      Storyboard::main().instantiate(QStringLiteral("SubdomainViewController")));
  // The local pointer ends with this method, so the screen returned by reference depends on the
  // shown window staying open.
  first->showWindow();
  delegate_->applicationDidFinishLaunching(QString());
  auto* const screen = qobject_cast<SubdomainViewController*>(first->contentViewController());
  EXPECT_NE(screen, nullptr);
  return *screen;
}

LoginViewController* DemoWalkTest::LookUp(SubdomainViewController& screen,
                                          const QString& subdomain) {
  auto* const field = Child<QLineEdit>(screen, "_subdomainTextField");
  if (!field) return nullptr;
  field->clear();
  QTest::keyClicks(field, subdomain);
  QTest::mouseClick(Child<QPushButton>(screen, "_continueButton"), Qt::LeftButton);
  return WaitForSegue<LoginViewController>(QStringLiteral("subdomain2login"));
}

void DemoWalkTest::TypeCredentials(LoginViewController& login, const QString& username,
                                   const QString& password) {
  for (const auto& [name, text] :
       {std::pair{"usernameTextField", username}, std::pair{"passwordTextField", password}}) {
    auto* const field = Child<QLineEdit>(login, name);
    if (!field) return;
    field->clear();
    QTest::keyClicks(field, text);
  }
}

MainViewController* DemoWalkTest::SignInThroughTheScreens() {
  return SignInThroughTheScreens(ShowFirstWindow());
}

MainViewController* DemoWalkTest::SignInThroughTheScreens(SubdomainViewController& first) {
  // Taken before the first key, so that with one listing already in the record the sign-in waits
  // for a second and is not content with the old one.
  listingsBefore_ = RequestsTo("GET", kListingPath).size();
  const Json credentials = Credentials();
  const auto printed = [&credentials](const char* key) {
    return QString::fromStdString(json::Text(credentials, key));
  };
  LoginViewController* const login = LookUp(first, printed("team"));
  if (!login) {
    ADD_FAILURE() << "no login screen";
    return nullptr;
  }
  TypeCredentials(*login, printed("username"), printed("password"));
  QTest::mouseClick(Child<QPushButton>(*login, "_loginButton"), Qt::LeftButton);
  main_ = WaitForSegue<MainViewController>(QStringLiteral("login2main"), kAppWait * 4);
  if (!main_) {
    ADD_FAILURE() << "no main window";
    return nullptr;
  }
  const bool ready = WaitFor([this] {
    return WindowManager::sharedManager().defaultWindow() == main_->windowController() &&
           List().sessionItem().rowForChannelID(QStringLiteral("c1")) >= 0 && SignInListingLanded();
  });
  EXPECT_TRUE(ready) << "the main window did not settle";
  // A close still queued would otherwise be counted after the check on quitRequests_.
  DrainEvents();
  EXPECT_EQ(quitRequests_, 0) << "a window closing on the way in ended the app";
  return ready ? main_ : nullptr;
}

// The listing count is exact: with listingsBefore_ at 1 the record must hold 2, and a third
// listing keeps this false.
bool DemoWalkTest::SignInListingLanded() {
  // The list read the cache at start and again after the listing, shows it,
  // and the pane shows the conversation it selected: the pane is told once.
  return RequestsTo("GET", kListingPath).size() == listingsBefore_ + 1 &&
         List().cacheReads() >= 2 && !List().cacheReadOnItsWay() && Chat().rows().cacheLoads() >= 1;
}

bool DemoWalkTest::PanelSettled() const {
  BXKNavigationController* const panel = Chat().childNavigationController();
  ViewController* const top = panel ? panel->topViewController() : nullptr;
  return top && top->isViewLoaded() && top->view()->pos() == QPoint(0, 0);
}

bool DemoWalkTest::SignOut() {
  const auto auth = BXCAuth::sharedAuth();
  if (!auth) return false;
  // 0 is pending, 1 done, -1 refused. Shared, because a callback may come after the wait has timed
  // out and this method has returned.
  const auto outcome = std::make_shared<int>(0);
  auth->logoutWithOptionalRemoteNotificationToken(
      std::nullopt, [outcome] { *outcome = 1; },
      [outcome](BXCAuthError, const BXCError&) { *outcome = -1; });
  // A refusal ends the wait at once. A second sign-out within the same record gives false, as the
  // record then holds two.
  return WaitFor([&] { return *outcome != 0; }, kAppWait * 2) && *outcome == 1 &&
         RequestsTo("POST", kSignOutPath).size() == 1;
}

bool DemoWalkTest::Quit() {
  const int before = quitRequests_;
  QTest::keyClick(main_->view()->window(), Qt::Key_Q, Qt::ControlModifier);
  // The key is handled within keyClick, so the count can be compared at once. Unless it rose by
  // exactly one, nothing is torn down and main_ stays set.
  if (quitRequests_ != before + 1) return false;
  main_ = nullptr;
  delegate_.reset();
  // Background work ends before the shared session and clients go, since a task under way may
  // still use them.
  bxk::waitForBackgroundWork();
  BXCAuth::setSharedAuth(nullptr);
  // A record of its own for the next start: this one's windows close with it.
  RecordAnew();
  // The process lives on, so names, director and client are reset by hand; they would otherwise
  // carry over into the next start.
  TeamNames::set({});
  BXCDirector::resetDefaultDirector(nullptr);
  XmppClient::ResetSharedClient(nullptr);
  DrainEvents();
  return true;
}

// Belongs after Quit, which leaves delegate_ null: otherwise the new delegate would be built while
// the old one still lived.
SubdomainViewController& DemoWalkTest::StartAgain() {
  MakeDelegate();
  return ShowFirstWindow();
}

SessionViewController& DemoWalkTest::List() const { return *main_->sessionViewController(); }

ChatViewController& DemoWalkTest::Chat() const { return *main_->chatViewController(); }

void DemoWalkTest::ClickConversation(const QString& channelID) const {
  BXKTableView& table = List().sessionOutlineView();
  // The list shows the cache once its read is back.
  WaitFor([&] { return List().sessionItem().rowForChannelID(channelID) >= 0; });
  const int row = List().sessionItem().rowForChannelID(channelID);
  ASSERT_GE(row, 0) << channelID.toStdString() << " is not listed";
  // A click outside the viewport would miss, so the row is scrolled in first and its rectangle
  // taken afterwards.
  table.scrollRowToVisible(row);
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.rectOfRow(row).center());
}

QString DemoWalkTest::SelectedConversation() const {
  return List().sessionItem().channelForRow(List().sessionOutlineView().selectedRow()).id;
}

bool DemoWalkTest::IsStarred(const QString& channelID) const {
  const SessionItem& model = List().sessionItem();
  const std::string id = channelID.toStdString();
  for (const SessionItem::Item& item :
       model.childrenForItem(SessionItem::Item(model.kStarredTitle()))) {
    if (const auto* channel = std::get_if<std::shared_ptr<BXCChannel>>(&item);
        channel && (*channel)->channelID() == id) {
      return true;
    }
    if (const auto* IM = std::get_if<std::shared_ptr<BXCIM>>(&item); IM && (*IM)->IMID() == id) {
      return true;
    }
  }
  return false;
}

void DemoWalkTest::Deliver(const std::string& xml) {
  ASSERT_GE(json::Int32(service().Command({{"op", "send"}, {"to", "u1"}, {"xml", xml}}), "count"),
            1);
}

// The arguments are spliced in as XML: & and < in a body must come escaped, while extra may bring
// whole elements.
std::string DemoWalkTest::ChannelStanza(const std::string& id, const std::string& channel,
                                        const std::string& sender, const std::string& body,
                                        const std::string& extra) {
  const std::string domain = service().domain();
  // Stamped now, as the service stamps every message it routes: the pane
  // orders its rows by time.
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // Adding 1000 and dropping the first digit keeps the leading zeros: for 1700000000007 the
  // remainder 7 gives 1007, then 007, and the stamp is 1700000000.007.
  const std::string stamp =
      std::to_string(now / 1000) + "." + std::to_string(1000 + now % 1000).substr(1);
  return "<message type='groupchat' id='" + id + "' from='" + channel + "@channel." + domain + "/" +
         sender + "' to='u1@" + domain + "' client_message_id='" + id +
         "' client_id='phone'><body>" + body + "</body><bx_tt>1</bx_tt><bx_sid/>" + extra +
         "<bx_ft>1</bx_ft><tstamp>" + stamp + "</tstamp></message>";
}

// Keeps the order of the record. The target is compared whole, query string included.
std::vector<Json> DemoWalkTest::RequestsTo(const std::string& method, const std::string& target) {
  std::vector<Json> found;
  for (const Json& request : RequestEvents()) {
    if (json::Text(request, "method") == method && json::Text(request, "target") == target) {
      found.push_back(request);
    }
  }
  return found;
}

std::vector<Json> DemoWalkTest::SentGroupchats() {
  std::vector<Json> sent;
  for (const Json& event : service().Events()) {
    if (json::Text(event, "event") == "stanza" && json::Text(event, "name") == "message" &&
        json::Text(event, "type") == "groupchat") {
      sent.push_back(event);
    }
  }
  return sent;
}

// The first fitting route wins. The match is by equality, not by subset, and a route without
// match_json counts as null, which is how a null match finds it.
Json DemoWalkTest::ScenarioAnswer(const std::string& method, const std::string& path,
                                  const Json& match) {
  for (const Json& route : json::Array(service().scenario(), "routes")) {
    if (json::Text(route, "method") == method && json::Text(route, "path") == path &&
        route.value("match_json", Json()) == match) {
      return json::Object(json::Object(route, "body"), "data");
    }
  }
  return Json();
}

}  // namespace brixo::test
