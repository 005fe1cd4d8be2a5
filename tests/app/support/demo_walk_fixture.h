#ifndef BRIXO_TESTS_APP_SUPPORT_DEMO_WALK_FIXTURE_H_
#define BRIXO_TESTS_APP_SUPPORT_DEMO_WALK_FIXTURE_H_

#include <QString>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/CredentialStore.h"
#include "app/shell/AppDelegate.h"
#include "core/utils/json.h"
#include "tests/app/support/demo_session_fixture.h"

class ChatViewController;
class LoginViewController;
class MainViewController;
class SessionViewController;
class SubdomainViewController;

namespace brixo::test {

// The application as its program runs it, in this process: the app delegate
// and the first window, driven through the sign-in screens to the main
// window of the demo team with the credentials scripts/run prints.
class DemoWalkTest : public DemoSessionTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The subdomain screen in a window of its own, as the program starts.
  SubdomainViewController& ShowFirstWindow();
  // Looks up `subdomain`; the login screen once it opened.
  LoginViewController* LookUp(SubdomainViewController& screen, const QString& subdomain);
  static void TypeCredentials(LoginViewController& login, const QString& username,
                              const QString& password);
  // The whole way in as the user goes it, from the first window the program
  // shows (a new one by default): the main window once it is the default
  // window and the list is done with its first listings.
  MainViewController* SignInThroughTheScreens();
  MainViewController* SignInThroughTheScreens(SubdomainViewController& first);
  // The list selects a conversation as it loads, and again when the listing
  // asked for at sign-in lands; each selection reads the pane anew, so a
  // walk acts only after the second.
  bool SignInListingLanded();
  // Signs out through the framework and waits for the service to hear it.
  bool SignOut();
  // Ctrl+Q in the main window, then what the program's end does: its
  // windows close, the session and its chat connection go, background work
  // ends; the data folder stays. False when the key did not end the app.
  bool Quit();
  // The program started again after Quit: its first window.
  SubdomainViewController& StartAgain();

  template <typename Screen>
  Screen* WaitForSegue(const QString& identifier,
                       std::chrono::milliseconds timeout = kAppWait * 2) const {
    return app().waitForSegue<Screen>(identifier, timeout);
  }
  int SegueCount(const QString& identifier) const { return app().segueCount(identifier); }

  SessionViewController& List() const;
  ChatViewController& Chat() const;
  // Whether a side panel is open and has slid all the way in.
  bool PanelSettled() const;
  // Clicks the row of a conversation in the list, as the user does.
  void ClickConversation(const QString& channelID) const;
  // The conversation of the list's selected row; empty without one.
  QString SelectedConversation() const;
  bool IsStarred(const QString& channelID) const;

  // Delivers a stanza to every connection of u1.
  void Deliver(const std::string& xml);
  // A channel message from `sender`; `extra` holds the content type and more.
  std::string ChannelStanza(const std::string& id, const std::string& channel,
                            const std::string& sender, const std::string& body,
                            const std::string& extra = "<bx_type>1</bx_type>");
  // The requests the service saw for exactly `target`.
  std::vector<Json> RequestsTo(const std::string& method, const std::string& target);
  // The groupchat stanzas u1 sent.
  std::vector<Json> SentGroupchats();

  // The data of the scenario's answer to `method` `path` for a JSON body
  // holding `match` (null: the route for any body); null when it has none.
  Json ScenarioAnswer(const std::string& method, const std::string& path, const Json& match);

  MainViewController* main_ = nullptr;

 private:
  void MakeDelegate();

  std::unique_ptr<AppDelegate> delegate_;
  std::shared_ptr<CredentialStore> previousStore_;
  int quitRequests_ = 0;
  // The channel listings asked for before the sign-in under way.
  size_t listingsBefore_ = 0;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_DEMO_WALK_FIXTURE_H_
