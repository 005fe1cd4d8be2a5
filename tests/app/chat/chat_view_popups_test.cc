/*
 * Checks that a menu, the emoji popover, a sheet and an alert opened over the chat pane leave its
 * message rows in place, while a resize of the pane's own window replaces them. The fixture puts
 * five messages in channel c1, shows it and waits until the first rebuild has settled, so that a
 * later rebuild comes from what the test itself does. Rows are compared by widget identity, so a
 * row rebuilt with equal content still counts as changed. The second test follows a single label,
 * whose text selection has to outlive the picker opening and closing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/EmojiViewController.h"
#include "app/kit/Views/BXKTableView.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Chat/BXCMessage.h"
#include "tests/app/support/chat_pane_fixture.h"
#include "tests/app/support/mouse_events.h"

namespace brixo::test {
namespace {

// Differs from the "message N" texts, so LabelShowing finds the one row. The drag test relies on
// it starting with "select".
constexpr char kSelectable[] = "select these words in the newest message";

// Windows that open over the pane, popups and dialogs alike, leave its rows
// alone: only the pane's own window resizing rebuilds them.
class ChatViewPopupsTest : public ChatPaneTest {
 protected:
  void SetUp() override {
    ChatPaneTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before the pane is used.
    if (HasFatalFailure()) return;
    FillCaches({{"channels", {{{"_id", "c1"}, {"name", "dev"}}}}});
    for (int i = 0; i < 5; ++i) {
      // Messages are 60 apart in creation time: m0 is the oldest, and m4, 240 later, is the newest
      // and carries the selectable text.
      Save("m" + std::to_string(i), 1767225600.0 + 60.0 * i,
           i == 4 ? kSelectable : "message " + std::to_string(i));
    }
    ShowChannel(QStringLiteral("c1"));
    if (HasFatalFailure()) return;
    // The first show's resize settles first.
    ASSERT_TRUE(WaitFor([this] { return !chat_->rebuildPending(); }));
    DrainEvents();
  }

  static void Save(const std::string& id, double createdAt, const std::string& text) {
    auto message = BXCMessage::createTextMessageWithToChannel("c1", text, false);
    message->setMessageID(id);
    message->setCreatedAt(createdAt);
    message->setFromType(BXCMessageFromTypeUser);
    message->setUid("u2");
    message->setContentType(BXCMessageContentTypeText);
    BXCChatManager::sharedManager()->saveMessageToCache(*message);
  }

  // The row widgets shown now.
  std::vector<QPointer<QWidget>> RowWidgets() const {
    // QPointer turns null when its widget is deleted, so a new row that reuses an old address
    // can't pass for the old one.
    std::vector<QPointer<QWidget>> rows;
    BXKTableView& table = *chat_->chatTableView();
    for (int row = 0; row < table.numberOfRows(); ++row) {
      rows.emplace_back(table.rowViewAtRow(row, false));
    }
    return rows;
  }

  BXKAttributedLabel* LabelShowing(const QString& text) const {
    for (auto* label : chat_->chatTableView()->findChildren<BXKAttributedLabel*>()) {
      if (label->stringValue() == text) return label;
    }
    return nullptr;
  }
};

TEST_F(ChatViewPopupsTest, AMenuPopoverSheetOrAlertOverThePaneRebuildsNoRow) {
  const std::vector<QPointer<QWidget>> rows = RowWidgets();
  ASSERT_FALSE(rows.empty());
  QWidget& pane = *chat_->view();
  // Draining first lets work queued by the last open or close run. The flag then catches a rebuild
  // still scheduled, and the comparison one already done.
  const auto unchanged = [&] {
    DrainEvents();
    EXPECT_FALSE(chat_->rebuildPending());
    EXPECT_EQ(RowWidgets(), rows);
  };

  QMenu menu(&pane);
  menu.addAction(QStringLiteral("Copy"));
  menu.addAction(QStringLiteral("Reply in a longer line of text"));
  menu.popup(pane.mapToGlobal(QPoint(100, 100)));
  ASSERT_TRUE(WaitFor([&] { return menu.isVisible(); }));
  unchanged();
  menu.close();
  unchanged();

  EmojiViewController* const picker = OpenEmojiPicker();
  ASSERT_NE(picker, nullptr);
  // The picker's view sits inside the popover, so its window() is the popover itself. The QPointer
  // copes with the popover being deleted.
  QPointer<QWidget> popover = picker->view()->window();
  ASSERT_TRUE(WaitFor([&] { return popover && popover->isVisible(); }));
  unchanged();
  popover->close();
  unchanged();

  QDialog sheet(&pane, Qt::Sheet);
  sheet.resize(300, 200);
  // open() returns at once, where exec() would hold the test in the dialog's own event loop.
  sheet.open();
  unchanged();
  sheet.close();

  QMessageBox alert(QMessageBox::Warning, QStringLiteral("Leave"),
                    QStringLiteral("Leave this channel?"), QMessageBox::Ok | QMessageBox::Cancel,
                    &pane);
  alert.open();
  ASSERT_TRUE(WaitFor([&] { return alert.isVisible(); }));
  unchanged();
  alert.close();
  unchanged();

  // The pane's own window still rebuilds them.
  pane.window()->resize(760, 560);
  // The resize only schedules the rebuild: the flag is up right after it, and the rows are
  // replaced by the time it clears.
  EXPECT_TRUE(chat_->rebuildPending());
  ASSERT_TRUE(WaitFor([&] { return !chat_->rebuildPending(); }));
  DrainEvents();
  EXPECT_NE(RowWidgets(), rows);
}

TEST_F(ChatViewPopupsTest, ASelectionInAMessageSurvivesOpeningTheEmojiPicker) {
  BXKAttributedLabel* const found = LabelShowing(QString::fromLatin1(kSelectable));
  ASSERT_NE(found, nullptr);
  const QPointer<BXKAttributedLabel> label(found);
  const qreal middle = label->height() / 2.0;
  // Drags from one pixel inside the left edge to the label's middle, at half height, so the
  // selection begins with the first character.
  DragMouse(*label, QPointF(1, middle), QPointF(label->width() / 2.0, middle));
  const QString selected = label->selectedText();
  // Without this an empty selection would make the later comparisons hold for nothing.
  ASSERT_TRUE(selected.startsWith(QStringLiteral("select"))) << selected.toStdString();

  EmojiViewController* const picker = OpenEmojiPicker();
  ASSERT_NE(picker, nullptr);
  QPointer<QWidget> popover = picker->view()->window();
  ASSERT_TRUE(WaitFor([&] { return popover && popover->isVisible(); }));
  DrainEvents();
  EXPECT_FALSE(chat_->rebuildPending());
  // Has to come before the label is used again, since a rebuilt row would have deleted it.
  ASSERT_FALSE(label.isNull()) << "the row was rebuilt";
  EXPECT_EQ(label->selectedText(), selected);

  popover->close();
  DrainEvents();
  EXPECT_FALSE(chat_->rebuildPending());
  ASSERT_FALSE(label.isNull());
  EXPECT_EQ(label->selectedText(), selected);
}

}  // namespace
}  // namespace brixo::test
