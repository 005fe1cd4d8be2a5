#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <memory>

#include "app/channels/ChannelSettingViewController.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/ViewController/WindowController.h"
#include "tests/app/support/app_session_fixture.h"

namespace brixo::test {
namespace {

// Stands in for the chat view: a plain window that opens the sheet for one
// channel.
class ChatStandIn : public ViewController {
 public:
  explicit ChatStandIn(QString channelID) : channelID_(std::move(channelID)) {}

  // The id is handed over only when the destination really is the settings sheet; for another kind
  // of destination the cast gives null and nothing is set.
  void prepareForSegue(const StoryboardSegue& segue, QObject*) override {
    if (auto* const sheet = qobject_cast<ChannelSettingViewController*>(segue.destination)) {
      sheet->setChannelID(channelID_);
    }
  }

 private:
  QString channelID_;
};

class ChannelSettingTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so it has to be checked
    // here before signing in.
    if (HasFatalFailure()) return;
    ASSERT_NE(SignIn("u1"), nullptr);
    // Only c-general is cached, so only that case has a name for the title's "#general" part.
    FillCaches({{"channels", {{{"_id", "c-general"}, {"name", "general"}, {"visibility", 1}}}}});
  }
};

TEST_F(ChannelSettingTest, SheetNamesACachedChannelAndShowsAFixedDisabledChoice) {
  const struct {
    const char* channelID;
    QString title;
  } cases[] = {
      {"c-general", "Notification preference: #general"},
      {"c-unknown", "Notification preference"},
      {"", "Notification preference"},
  };
  // Requests made during setup are part of this baseline, so only those caused by the sheet would
  // change the count.
  const size_t requestsBefore = RequestEvents().size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channelID);
    auto chat = std::make_unique<ChatStandIn>(QString::fromLatin1(c.channelID));
    // The window controller takes over the owning pointer below, so a raw one is kept to start the
    // segue.
    ChatStandIn* const source = chat.get();
    source->setStoryboard(&Storyboard::main());
    const auto chatWindow = WindowController::create(std::move(chat));
    chatWindow->showWindow();
    source->performSegue(QStringLiteral("chat2channelsetting"));

    ASSERT_FALSE(app().segues().empty());
    auto* const sheet =
        qobject_cast<ChannelSettingViewController*>(app().segues().back().destination);
    ASSERT_NE(sheet, nullptr);
    const auto sheetWindow = sheet->windowController();
    ASSERT_NE(sheetWindow, nullptr);
    EXPECT_EQ(sheetWindow->window()->parentWidget(), chatWindow->window());
    EXPECT_EQ(sheetWindow->window()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->notifPrefLabel()->text(), c.title);
    EXPECT_EQ(sheetWindow->window()->windowTitle(), c.title) << "the name a screen reader reads";
    EXPECT_EQ(sheet->cancelButton()->text(), QStringLiteral("Cancel"));

    const QList<QAbstractButton*> options = sheet->settingButtons()->buttons();
    ASSERT_EQ(options.size(), 3);
    EXPECT_EQ(options[0]->text(), QStringLiteral("All new messages"));
    EXPECT_EQ(options[1]->text(), QStringLiteral("Only direct messages and mentions"));
    EXPECT_EQ(options[2]->text(), QStringLiteral("Nothing"));
    EXPECT_TRUE(sheet->settingButtons()->exclusive());
    for (QAbstractButton* const option : options) {
      EXPECT_FALSE(option->isEnabled());
      QTest::mouseClick(option, Qt::LeftButton);
    }
    EXPECT_EQ(sheet->settingButtons()->checkedButton(), options[1]) << "clicks change nothing";

    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(sheetWindow->window()->isVisible());
    EXPECT_TRUE(chatWindow->window()->isVisible());
    chatWindow->close();
  }
  DrainEvents();
  EXPECT_EQ(RequestEvents().size(), requestsBefore) << "the sheet asks the server nothing";
}

}  // namespace
}  // namespace brixo::test
