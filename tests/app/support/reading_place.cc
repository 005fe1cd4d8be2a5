/*
 * Checks that a full round of Tab leaves the message list where the reader had it, even when older
 * rows arrive during the round. The helpers give the two things compared before and after: the id
 * of the message under the keyboard and its height on the screen. Row numbers would not do, since
 * the new rows shift them. The older page is made from the times of the messages already shown, so
 * the chat must be loaded first.
 */
#include "tests/app/support/reading_place.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <string>

#include "app/chat/BXKChatData.h"
#include "app/chat/ChatViewController.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/ScrollRefreshScrollView.h"
#include "cocoa/Chat/BXCMessage.h"
#include "core/utils/json.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/tab_walk.h"
#include "tests/app/support/wheel_event.h"
#include "tests/support/test_service.h"

namespace brixo::test {

namespace {

constexpr int kMostTabs = 30;

// The message the list's keyboard is on; empty on a day line or none.
std::string CurrentMessage(const ChatViewController& chat) {
  const int row = chat.chatTableView()->currentRow();
  if (row < 0 || row >= static_cast<int>(chat.chatDatas().size())) return {};
  const auto& message = chat.chatDatas()[static_cast<size_t>(row)]->message();
  return message ? message->messageID() : std::string();
}

// Where the list's current row shows, below the top of the pane.
int CurrentShownAt(const ChatViewController& chat, const QScrollBar& bar) {
  const BXKTableView& table = *chat.chatTableView();
  // Row position less scroll offset: a row at 400 with the bar at 0 shows at 400, and still does
  // once 300 of new rows stand above it and the bar is at 300.
  return table.rectOfRow(table.currentRow()).top() - bar.value();
}

Json OlderMessage(const std::string& id, long long createdAt) {
  return {{"_id", id}, {"from", {{"uid", "u2"}, {"type", 1}}}, {"to", {{"id", "c1"}, {"type", 1}}},
          {"type", 1}, {"body", {{"content", "older " + id}}}, {"created_at", createdAt}};
}

// Six messages before the first shown and one just before the last.
Json OlderPage(const ChatViewController& chat) {
  // With a first message at 1000 and a last at 1003, the page holds 940 to 945 and, inside the
  // window, 1002.
  const auto first = static_cast<long long>(chat.messages().front()->createdAt());
  const auto last = static_cast<long long>(chat.messages().back()->createdAt());
  Json page = Json::array();
  for (int i = 0; i < 6; ++i)
    page.push_back(OlderMessage("older" + std::to_string(i), first - 60 + i));
  page.push_back(OlderMessage("inside", last - 1));
  return page;
}

}  // namespace

// A failed ASSERT_ returns from this function only, so a caller with more to do has to check
// HasFatalFailure().
void ExpectTabRoundKeepsTheReadingPlace(ChatViewController& chat, TestService& service,
                                        const std::function<bool(bool forward)>& press) {
  BXKTableView& table = *chat.chatTableView();
  auto& pane = *chat.view()->findChild<ScrollRefreshScrollView*>(QStringLiteral("_chatScrollView"));
  QScrollBar& bar = *pane.verticalScrollBar();
  ASSERT_TRUE(WaitFor([&] { return bar.maximum() > 0; })) << "the messages fill more than the pane";
  // Leaves room for the "inside" message, at last - 1, to fall strictly between the first and the
  // last.
  ASSERT_GT(chat.messages().back()->createdAt() - chat.messages().front()->createdAt(), 2);
  bar.setValue(0);
  for (int presses = 0; presses < kMostTabs && !table.hasFocus(); ++presses) {
    ASSERT_TRUE(press(false));
  }
  ASSERT_TRUE(table.hasFocus()) << "Shift+Tab from the composer never reached the messages";
  EXPECT_EQ(bar.value(), 0) << "the messages moved as the keyboard came in";
  const std::string message = CurrentMessage(chat);
  ASSERT_FALSE(message.empty()) << "the keyboard came in on row " << table.currentRow();
  const int shownAt = CurrentShownAt(chat, bar);
  const int rows = table.numberOfRows();

  bool pulled = false;
  bool left = false;
  bool back = false;
  for (int presses = 0; presses < kMostTabs && !back; ++presses) {
    const int before = bar.value();
    ASSERT_TRUE(press(true));
    QWidget* const focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // Tab goes through the links of the message first.
    back = left && focus == &table;
    // Set after `back` is worked out, so focus on the table counts as a return only once an
    // earlier press has left it.
    left = left || focus != &table;
    EXPECT_EQ(bar.value(), before) << "Tab to " << Describe(focus) << " scrolled the messages";
    // The pull happens once, on the first stop outside the list. Its own scrolling is not held
    // against Tab, as `before` is read anew on each press.
    if (pulled || !left || back) continue;
    pulled = true;
    const Json answer = {{"code", 200}, {"data", {{"messages", OlderPage(chat)}, {"more", 1}}}};
    // The route has to be in place before the wheel turns, or the pull would ask without this
    // answer waiting.
    ASSERT_TRUE(json::Bool(service.Command({{"op", "route"},
                                            {"method", "GET"},
                                            {"path", "/api/messages"},
                                            {"status", 200},
                                            {"body", answer}}),
                           "ok"));
    wheel(pane, 0, 1);
    ASSERT_TRUE(WaitFor([&] { return table.numberOfRows() > rows && !pane.isRefreshing(); }))
        << "no older rows came";
  }
  ASSERT_TRUE(back) << "Tab did not come round to the messages";
  EXPECT_TRUE(pulled);
  EXPECT_EQ(CurrentMessage(chat), message) << "the keyboard came back on another message";
  EXPECT_EQ(CurrentShownAt(chat, bar), shownAt) << "the message moved on the screen";
}

}  // namespace brixo::test
