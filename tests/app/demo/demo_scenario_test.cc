/*
 * Runs the demo's scripted scenario against the client's own managers and chat view: the printed
 * credentials must sign in, another password must be refused, and each startup message must become
 * a row that shows its content. Checks() maps a message type to a predicate over the finished row
 * and its source JSON. The row test compares that table with the types in the scenario, signs in,
 * gathers rows conversation by conversation and then applies the predicates. Expected texts come
 * from the scenario, while conversation ids and markup are spelled out here.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/BXKChatData.h"
#include "app/chat/BXKChatVoiceMessageView.h"
#include "app/chat/BXKImageView.h"
#include "app/chat/ChatViewController.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCIM.h"
#include "cocoa/BXCIMManager.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Chat/BXCMessage.h"
#include "tests/app/support/demo_session_fixture.h"

namespace brixo::test {
namespace {

using DemoScenarioTest = DemoSessionTest;

template <typename List, typename Id>
std::vector<std::string> Ids(const List& list, Id id) {
  std::vector<std::string> ids;
  for (const auto& item : list) ids.push_back(id(*item));
  // Sorting frees the comparison from the cache's order; duplicates stay in, so an item listed
  // twice breaks the equality.
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST_F(DemoScenarioTest, ThePrintedCredentialsSignInAndFillUsersChannelsGroupsAndDirectMessages) {
  ASSERT_NE(SignInAsPrinted(), nullptr);
  // Both id lists must match exactly, so a conversation added to the scenario belongs here too,
  // while the users only have a lower bound.
  EXPECT_EQ(Ids(BXCChannelManager::defaultManager()->fetchChannelsFromCache(),
                [](const BXCChannel& channel) { return channel.channelID(); }),
            (std::vector<std::string>{"c1", "c2", "c3", "g1", "g2", "h1"}));
  EXPECT_EQ(Ids(BXCIMManager::defaultManager()->fetchIMsFromCache(),
                [](const BXCIM& im) { return im.IMID(); }),
            (std::vector<std::string>{"i1", "i2", "i3", "i4"}));
  EXPECT_GE(BXCUserManager::defaultManager()->fetchUsersFromCache().size(), 6u);
}

TEST_F(DemoScenarioTest, AnotherPasswordIsRefusedAsWrong) {
  // The user name is the printed one, so the password is what differs from a good sign-in.
  const SignInResult result = SignInToDemo(json::Text(Credentials(), "username"), "not-it");
  EXPECT_EQ(result.director, nullptr);
  EXPECT_EQ(result.error, BXCAuthErrorWrongPassword);
}

// Every text a row's content shows, its labels' in order.
QString RowText(BXKChatData& row) {
  QStringList texts;
  QList<QWidget*> widgets = row.view()->findChildren<QWidget*>();
  // findChildren leaves out the widget it is called on, and a row's view may itself be a label.
  widgets.prepend(row.view());
  for (QWidget* widget : widgets) {
    if (auto* const label = qobject_cast<BXKAttributedLabel*>(widget)) {
      texts.append(label->stringValue());
    } else if (auto* const plain = qobject_cast<QLabel*>(widget)) {
      texts.append(plain->text());
    }
  }
  return texts.join(QLatin1Char('\n'));
}

QString Text(const Json& object, const char* key) {
  return QString::fromStdString(json::Text(object, key));
}

// An empty text stands for a key the scenario misspelt.
bool Shows(BXKChatData& row, const QString& text) {
  // QString::contains finds an empty text in any string, so without the first test a missing key
  // would pass.
  return !text.isEmpty() && RowText(row).contains(text);
}

template <typename View>
bool Has(BXKChatData& row) {
  // The view itself is tried first, because findChild searches only below it, at any depth.
  return qobject_cast<View*>(row.view()) || row.view()->findChild<View*>();
}

// What a row of each content type must show of its message.
using Check = std::function<bool(BXKChatData& row, const Json& message)>;

// The map is built once and outlives the helper lambdas, so its checks capture them by value;
// captured by reference they would dangle after the first call returns.
const std::map<int, Check>& Checks() {
  const auto body = [](const Json& message) { return json::Object(message, "body"); };
  const auto entity = [body](const Json& message) {
    return json::Object(body(message), "attachment");
  };
  const auto addition = [entity](const Json& message) {
    return json::Object(entity(message), "addition");
  };
  const Check uploaded = [entity](BXKChatData& row, const Json& message) {
    const QString name = Text(entity(message), "name");
    // Equality, not containment: with the name a.zip the row must read the translated word, a
    // space and a.zip, and one more label would add a newline and fail.
    return !name.isEmpty() && RowText(row) == qtTrId("S_CHAT_UPLOADED") + QLatin1Char(' ') + name;
  };
  static const std::map<int, Check> checks = {
      {1, [](BXKChatData& row, const Json&) { return row.statusImageView() != nullptr; }},
      {3, [body](BXKChatData& row,
                 const Json& message) { return Shows(row, Text(body(message), "content")); }},
      {4,
       [entity](BXKChatData& row, const Json& message) {
         return Shows(row, Text(entity(message), "name")) &&
                Shows(row, Text(json::Object(entity(message), "addition"), "summary"));
       }},
      {5,
       [entity](BXKChatData& row, const Json& message) {
         return Has<BXKImageView>(row) && Shows(row, Text(entity(message), "name"));
       }},
      {6,
       [entity](BXKChatData& row, const Json& message) {
         return Shows(row, Text(entity(message), "name")) && Shows(row, qtTrId("S_DOWNLOAD_WORD"));
       }},
      {7, uploaded},
      {8, uploaded},
      {31, uploaded},
      {12,
       [addition](BXKChatData& row, const Json& message) {
         return Shows(row, Text(addition(message), "subject")) &&
                Shows(row, Text(addition(message), "from"));
       }},
      {22,
       [body, entity](BXKChatData& row, const Json& message) {
         return Shows(row, Text(body(message), "content")) &&
                Shows(row, Text(entity(message), "name"));
       }},
      {32,
       [body](BXKChatData& row, const Json& message) {
         const Json card = json::Object(body(message), "inline_attachment");
         return Shows(row, Text(card, "title")) && Shows(row, Text(card, "text"));
       }},
      {33, [](BXKChatData& row, const Json&) { return Has<BXKChatVoiceMessageView>(row); }},
  };
  return checks;
}

TEST_F(DemoScenarioTest, EveryMessageOfTheScenarioBecomesARowOfItsKind) {
  const std::vector<Json> messages = StartupMessages();
  std::set<int> kinds;
  for (const Json& message : messages) kinds.insert(json::Int32(message, "type"));
  std::set<int> wanted;
  for (const auto& [kind, check] : Checks()) wanted.insert(kind);
  // Set equality fails both ways: for a message type without a check and for a check no message
  // exercises.
  EXPECT_EQ(kinds, wanted) << "the demo shows every row kind and no other";

  ASSERT_NE(SignInAsPrinted(), nullptr);
  ChatViewController chat;
  chat.view()->resize(700, 560);
  chat.view()->show();
  std::map<std::string, std::shared_ptr<BXKChatData>> rows;
  for (const Json& message : messages) {
    const Json& to = json::Object(message, "to");
    chat.resetData(static_cast<BXCChannelType>(json::Int32(to, "type")), Text(to, "id"));
    for (const auto& row : chat.chatDatas()) {
      // The shared pointer keeps the row alive after the next resetData; a conversation visited
      // again replaces its entries with the rows of the latest visit.
      if (!row->isSectionHeader()) rows[row->message()->messageID()] = row;
    }
  }
  const QString notSupported = qtTrId("S_CHAT_NOT_SUPPORTED_MESSAGE");
  for (const Json& message : messages) {
    const std::string id = json::Text(message, "_id");
    SCOPED_TRACE(id);
    const auto row = rows.find(id);
    const auto check = Checks().find(json::Int32(message, "type"));
    // Any of these would make the dereferences below invalid; the failure is recorded without
    // ending the test, so the remaining messages are still checked.
    if (row == rows.end() || !row->second->view() || check == Checks().end()) {
      ADD_FAILURE() << "no row, or no content, or a content type the demo does not show";
      continue;
    }
    EXPECT_FALSE(Shows(*row->second, notSupported));
    EXPECT_TRUE(check->second(*row->second, message)) << RowText(*row->second).toStdString();
  }
}

TEST_F(DemoScenarioTest, TheTextsUseEveryMarkup) {
  std::string texts;
  for (const Json& message : StartupMessages()) {
    if (json::Int32(message, "type") == 1) {
      // The newline keeps a markup from seeming to appear across two messages, one ending in [ and
      // the next starting with @u.
      texts += json::Text(json::Object(message, "body"), "content") + "\n";
    }
  }
  for (const char* markup : {"[@u", "*", "#51BCB6", "[https://"}) {
    EXPECT_NE(texts.find(markup), std::string::npos) << markup;
  }
}

}  // namespace
}  // namespace brixo::test
