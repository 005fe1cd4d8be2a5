#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <utility>
#include <vector>

#include "app/kit/Views/BXKSearchField.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/sessions/SessionSearchCellView.h"
#include "support/seeded_draw.h"
#include "tests/app/support/session_list_fixture.h"

namespace brixo::test {
namespace {

class SessionSearchTest : public SessionListTest {
 protected:
  QLineEdit& SearchText() const {
    auto* const row =
        dynamic_cast<SessionSearchCellView*>(list_->sessionOutlineView().rowViewAtRow(0, true));
    EXPECT_NE(row, nullptr);
    return row->searchField()->searchTextField();
  }
};

// The fixture's rows narrowed by `typed` as a person reads them: a title
// over each section that keeps a conversation.
QStringList NarrowedRows(const QString& typed) {
  struct Section {
    QString title;
    std::vector<std::pair<QString, QString>> rows;  // shown, searched
  };
  const std::vector<Section> sections = {
      {"STARRED", {{"#general", "general"}, {"Cleo", "Cleo"}, {"ops", "ops"}}},
      {"CHANNELS", {{"#random", "random"}}},
      {"DIRECT MESSAGES", {{"Bob", "Bob"}}},
      {"PRIVATE GROUPS", {{"launch", "launch"}}}};
  QStringList shown = {"Search"};
  for (const Section& section : sections) {
    QStringList kept;
    for (const auto& [text, name] : section.rows) {
      if (name.toLower().contains(typed.toLower())) kept.append(text);
    }
    if (!kept.isEmpty()) shown += QStringList{section.title} + kept;
  }
  return shown;
}

// Keys and reads of the cache in seeded orders: a read lands before, between
// or after keys, one starts while another is on its way. The field holds
// what was typed after every step, keeps the keyboard, and the rows are the
// narrowing of the typed text once the reads are in. A key makes no row.
TEST_F(SessionSearchTest, TypingWhileReadsLandKeepsExactlyTheTypedText) {
  constexpr char kMadeBefore[] = "madeBeforeTheKeys";
  MakeList();
  const QString alphabet = QStringLiteral("genralbo");
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    SeededDraw draw(seed);
    QLineEdit& field = SearchText();
    field.setFocus();
    QString typed = field.text();
    for (int step = 0; step < 40; ++step) {
      SCOPED_TRACE(step);
      const int kind = draw.Below(10);
      if (kind < 5) {
        const QChar key = alphabet[draw.Below(static_cast<int>(alphabet.size()))];
        QTest::keyClick(&SearchText(), key.toLatin1());
        typed += key;
      } else if (kind < 6) {
        QTest::keyClick(&SearchText(), Qt::Key_Backspace);
        typed.chop(1);
      } else if (kind < 8) {
        list_->refreshSessions();
      } else if (kind < 9) {
        QCoreApplication::processEvents();
      } else {
        ASSERT_TRUE(WaitFor([this] { return !list_->cacheReadOnItsWay(); }));
      }
      ASSERT_EQ(SearchText().text(), typed);
      ASSERT_EQ(&SearchText(), &field) << "the search row was made anew";
    }
    ASSERT_TRUE(WaitFor([this] { return !list_->cacheReadOnItsWay(); }));
    DrainEvents();
    EXPECT_EQ(SearchText().text(), typed);
    EXPECT_EQ(RowTexts(), NarrowedRows(typed));
    EXPECT_EQ(list_->view()->focusWidget(), &field);
    EXPECT_EQ(field.cursorPosition(), typed.size());

    // Narrowed and widened again, the rows are the widgets there were.
    for (BXKTableRowView* const row : list_->sessionOutlineView().rowViews()) {
      row->setProperty(kMadeBefore, true);
    }
    QTest::keyClick(&field, 'q');
    QTest::keyClick(&field, Qt::Key_Backspace);
    DrainEvents();
    ASSERT_EQ(RowTexts(), NarrowedRows(typed));
    for (BXKTableRowView* const row : list_->sessionOutlineView().rowViews()) {
      EXPECT_TRUE(row->property(kMadeBefore).toBool()) << "a key made a row";
    }
    field.clear();
    list_->reloadSessions();
    ASSERT_TRUE(WaitFor([this] { return !list_->cacheReadOnItsWay(); }));
  }
}

}  // namespace
}  // namespace brixo::test
