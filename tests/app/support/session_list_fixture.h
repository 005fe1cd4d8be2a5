#ifndef BRIXO_TESTS_APP_SUPPORT_SESSION_LIST_FIXTURE_H_
#define BRIXO_TESTS_APP_SUPPORT_SESSION_LIST_FIXTURE_H_

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "app/sessions/ConversationRef.h"
#include "app/sessions/SessionViewController.h"
#include "app/sessions/SessionViewControllerDelegate.h"
#include "core/utils/json.h"
#include "tests/app/support/app_session_fixture.h"

namespace brixo::test {

// Hears the list's selections.
class SelectionRecorder : public QObject, public SessionViewControllerDelegate {
 public:
  void didSelectChannelWithType(SessionViewController&, BXCChannelType channelType,
                                const QString& channelID) override {
    heard.push_back({channelType, channelID});
  }

  std::vector<ConversationRef> heard;
};

// Signed in as u1 with a team of every kind of conversation, cached and
// answered alike by the service's listings:
//   0 search, 1 STARRED, 2 #general (c1), 3 Cleo (d3), 4 ops (g3),
//   5 CHANNELS, 6 #random (c2), 7 DIRECT MESSAGES, 8 Bob (d2),
//   9 PRIVATE GROUPS, 10 launch (g1)
// and neither the unjoined channel c3 nor the disabled group g2.
class SessionListTest : public AppSessionTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  static Json ChannelJson(const std::string& id, const std::string& name, bool isPublic,
                          bool joined, bool disabled, bool starred);
  static Json IMJson(const std::string& id, const std::string& uid, bool starred);
  static Json TeamData();

  // A list from the storyboard, shown (so that it appeared once) and done
  // with its first listings.
  void MakeList();
  // Delivers a stanza to u1 and waits until `done` holds.
  void Inject(const std::string& xml);
  static std::string DirectStanza(const std::string& id, const std::string& from,
                                  const std::string& session);
  static std::string ChannelStanza(const std::string& id, const std::string& channel,
                                   const std::string& sender);

  // What each row shows: "Search", a title, or the conversation's name.
  QStringList RowTexts() const;
  std::vector<ConversationRef> Rows() const;
  int SelectedRow() const;
  // Read-cursor requests, by conversation, since the last call.
  QStringList TakeReadCursors();
  // Listing requests seen so far.
  int Listings(const std::string& target);

  std::shared_ptr<BXCDirector> director_;
  std::unique_ptr<SessionViewController> list_;
  SelectionRecorder delegate_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_SESSION_LIST_FIXTURE_H_
