/*
 * Installs a translator that puts an ampersand into the title of each text key, builds menus and
 * screens under it, and checks that the ampersand is still there in what the user would see.
 * Titles pass through Shown, which resolves mnemonic markers, and ExpectLiteral then demands the
 * prefix on each of them. One test covers menu entries and needs a signed-in session; the other
 * covers the buttons of several scenes.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTranslator>
#include <memory>

#include "app/kit/ViewController/WindowController.h"
#include "app/sessions/SessionViewController.h"
#include "app/shell/TabBarController.h"
#include "cocoa/BXCDirector.h"
#include "core/director/director.h"
#include "core/user/user.h"
#include "tests/app/support/app_session_fixture.h"

// Titles from the strings table or the server show every "&" they hold;
// Qt would take a single one for a mnemonic marker and hide it.
namespace brixo::test {
namespace {

const QString kAmpersand = QStringLiteral("R&D ");

// Every text key reads "R&D " followed by the key.
class AmpersandTexts : public QTranslator {
 public:
  // Qt asks the translator installed last first, so this one wins over those installed before it.
  AmpersandTexts() { QCoreApplication::installTranslator(this); }
  ~AmpersandTexts() override { QCoreApplication::removeTranslator(this); }
  // The base class would report empty, as no file is loaded, and Qt would then skip the language
  // change event on installing.
  bool isEmpty() const override { return false; }
  QString translate(const char*, const char* key, const char*, int) const override {
    return kAmpersand + QString::fromUtf8(key);
  }
};

// What a title shows: mnemonic markers go, "&&" shows as "&".
QString Shown(const QString& title) {
  // The text "R&D S_X" comes back as "RD S_X", while "R&&D S_X" comes back as "R&D S_X", so just
  // the escaped form keeps the prefix.
  QAction action(title);
  return action.iconText();
}

// The shown titles of the entries or buttons built from text keys.
QStringList ShownKeyTitles(const QList<QAction*>& actions) {
  // No entry is left out: one with an empty text, such as a plain separator, would fail the prefix
  // check.
  QStringList shown;
  for (const QAction* action : actions) shown.append(Shown(action->text()));
  return shown;
}

void ExpectLiteral(const QStringList& shown, const std::string& where) {
  // Without this an empty list would pass, as the loop below would check nothing.
  EXPECT_FALSE(shown.isEmpty()) << where << ": no title from the strings table";
  for (const QString& title : shown) {
    EXPECT_TRUE(title.startsWith(kAmpersand)) << where << ": " << title.toStdString();
  }
}

class LiteralMenuTitlesTest : public AppSessionTest {};

TEST_F(LiteralMenuTitlesTest, MenuEntriesShowTheirAmpersands) {
  const std::shared_ptr<BXCDirector> director = SignIn("u1");
  ASSERT_NE(director, nullptr);
  // User and permission are set before the controllers and menus are built, so that anything read
  // while building finds them in place.
  Director::DefaultDirector()->set_me(User("u1", "name-u1", "User u1", "u1@brixo.test", "",
                                           User::kRoleAdmin, User::kStateActive, false, "", "", "",
                                           User::kStatusOnline));
  Director::DefaultDirector()->set_permission(0x4000);
  // Declared before the controllers, so it is installed when they build their texts and removed
  // after they are destroyed.
  const AmpersandTexts texts;
  TabBarController bar;
  SessionViewController list;
  // The table owns the menus and is declared last, so they are destroyed before the controllers
  // that made them.
  const struct {
    const char* menu;
    std::unique_ptr<QMenu> built;
  } menus[] = {
      {"team", bar.teamMenu()},
      {"personal", bar.personalMenu()},
      {"presence", bar.statusMenu()},
      {"add", list.addMenu()},
  };
  for (const auto& menu : menus) {
    ExpectLiteral(ShownKeyTitles(menu.built->actions()), menu.menu);
  }
  // Pins one whole title, key included. The menu built here is a temporary that lives just long
  // enough for its last entry to be read.
  EXPECT_EQ(Shown(bar.teamMenu()->actions().constLast()->text()),
            kAmpersand + "S_ACTION_HELP_AND_FEEDBACK");
}

class LiteralButtonTitlesTest : public AppTest {};

TEST_F(LiteralButtonTitlesTest, ButtonsShowTheirAmpersands) {
  const AmpersandTexts texts;
  for (const char* scene : {"CheckVersionViewController", "UploadFileImageGalleryViewController",
                            "NewChannelViewController", "JoinChannelGalleryViewController",
                            "JoinGroupGalleryViewController", "ChannelSettingGalleryViewController",
                            "ChannelAddMemberGalleryViewController", "OpenDMGalleryViewController",
                            "BoxGalleryViewController", "FileDetailGalleryViewController"}) {
    const std::shared_ptr<WindowController> window = ShowScene(QString::fromLatin1(scene));
    ASSERT_TRUE(window) << scene;
    QStringList shown;
    for (const QAbstractButton* button : window->window()->findChildren<QAbstractButton*>()) {
      // The translated text still holds its key, so "S_" picks out the buttons titled from the
      // strings table; buttons without such a text are passed over.
      if (button->text().contains(QLatin1String("S_"))) shown.append(Shown(button->text()));
    }
    ExpectLiteral(shown, scene);
    window->close();
  }
}

}  // namespace
}  // namespace brixo::test
