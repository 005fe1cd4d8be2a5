#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <memory>

#include "app/chat/BXKAttributedLabel.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/ViewController/WindowController.h"
#include "support/test_environment.h"
#include "tests/app/support/app_test.h"

// The gallery's scenes as scripts/screenshots takes them: each in a window of
// its own on a virtual X server (ctest label xvfb, screen 1280 x 800).
namespace {

using brixo::test::DrainEvents;
using brixo::test::WaitFor;

// Share of the picture one colour may cover before the shot counts as flat;
// the bare conversation pane, with no conversation open, shows only its bars.
constexpr double kFlatShare = 0.995;
constexpr double kBarePaneFlatShare = 0.999;
const QString kBarePane = QStringLiteral("ChatViewController");
constexpr int kMinSide = 40;

// The screens every run of scripts/screenshots must show.
const QStringList kScreens = {
    "SubdomainViewController",
    "LoginViewController",
    "InitPasswordViewController",
    "NewVersionGalleryViewController",
    "MainViewGalleryViewController",
    "OpenDMGalleryViewController",
    "ChatGalleryViewController",
    "ChatHistoryGalleryViewController",
    "ChatPicturesGalleryViewController",
    "MentionPopupGalleryViewController",
    "EmojiViewController",
    "UploadFileImageGalleryViewController",
    "ChannelMembersGalleryViewController",
    "ChannelAddMemberGalleryViewController",
    "NewChannelViewController",
    "NewGroupViewController",
    "JoinChannelGalleryViewController",
    "JoinGroupGalleryViewController",
    "ChannelSettingGalleryViewController",
    "BoxGalleryViewController",
    "PictureDetailGalleryViewController",
    "FileDetailGalleryViewController",
    "PlainFileDetailGalleryViewController",
    "DocumentDetailGalleryViewController",
    "SnippetDetailGalleryViewController",
    "CaptureGalleryViewController",
    "HostileGalleryViewController",
};

// What the hostile team's names, topics, files and messages hold; each must
// reach the screen as these very characters.
const QStringList kHostileTexts = {
    "<b>Mallory</b>",
    "<img src=x>",
    "<i>ops</i>",
    "../x",
    "</pre><script>alert(1)</script>",
    "<a href=\"file:///etc/passwd\">passwd</a>",
    "[file:///etc/passwd|open me]",
    "<b>Invoice</b>",
    "<b>not bold</b>",
};

std::shared_ptr<WindowController> ShowOnScreen(const QString& scene) {
  std::shared_ptr<WindowController> window = brixo::test::ShowScene(scene);
  if (!window) return nullptr;
  QWindow* const handle = window->window()->windowHandle();
  EXPECT_TRUE(WaitFor([&] { return handle != nullptr && handle->isExposed(); }))
      << scene.toStdString();
  DrainEvents();
  return window;
}

double LargestColourShare(const QImage& image) {
  QHash<QRgb, int> counts;
  int largest = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      largest = std::max(largest, ++counts[image.pixel(x, y)]);
  }
  return static_cast<double>(largest) / (image.width() * image.height());
}

// What a label shows the user: rich text as read by Qt, markup and all.
QString ShownText(const QLabel& label) {
  const bool rich = label.textFormat() == Qt::RichText ||
                    (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
  if (!rich) return label.text();
  QTextDocument document;
  document.setHtml(label.text());
  return document.toPlainText();
}

// Every text the labels of the window show.
QStringList ShownTexts(QWidget& window) {
  QStringList texts;
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (label->isVisibleTo(&window)) texts.append(ShownText(*label));
  }
  for (BXKAttributedLabel* label : window.findChildren<BXKAttributedLabel*>()) {
    if (label->isVisibleTo(&window)) texts.append(label->document().toPlainText());
  }
  return texts;
}

class GalleryShotsTest : public brixo::test::AppTest {};

TEST_F(GalleryShotsTest, TheGalleryHoldsEveryScreen) {
  const QStringList scenes = Storyboard::main().sceneIdentifiers();
  for (const QString& screen : kScreens) {
    EXPECT_TRUE(scenes.contains(screen)) << screen.toStdString();
  }
}

// What the shots are drawn with on a fresh system: the desktop's default
// font, and colour emoji for the emoji picker and messages.
TEST_F(GalleryShotsTest, ScreensUseDejaVuSansAndColourEmoji) {
  EXPECT_EQ(QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family(),
            QStringLiteral("DejaVu Sans"));
  EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")));
}

TEST_F(GalleryShotsTest, EverySceneShotIsItsWindowAndNotOneColour) {
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  const QString folder = QString::fromStdString(brixo::test::MakeTempDir("shots"));
  for (const QString& scene : Storyboard::main().sceneIdentifiers()) {
    SCOPED_TRACE(scene.toStdString());
    const std::shared_ptr<WindowController> window = ShowOnScreen(scene);
    ASSERT_TRUE(window);
    // Scenes that open a conversation fill it a moment after they appear.
    const QString path = folder + "/" + scene + ".png";
    QImage shot;
    const bool filled = WaitFor([&] {
      shot = window->window()->grab().toImage();
      return LargestColourShare(shot) < (scene == kBarePane ? kBarePaneFlatShare : kFlatShare);
    });
    EXPECT_TRUE(filled) << "one colour covers " << LargestColourShare(shot);
    ASSERT_TRUE(shot.save(path, "PNG"));
    const QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), window->window()->size());
    EXPECT_GE(std::min(saved.width(), saved.height()), kMinSide);
    EXPECT_LT(saved.width() * saved.height(), screen.width() * screen.height());
    window->close();
    // The scene's demo session goes before the next one starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(GalleryShotsTest, HostileTextsShowAsTheyAre) {
  const std::shared_ptr<WindowController> window = ShowOnScreen("HostileGalleryViewController");
  ASSERT_TRUE(window);
  const QString shown = ShownTexts(*window->window()).join('\n');
  for (const QString& text : kHostileTexts) {
    EXPECT_TRUE(shown.contains(text)) << text.toStdString();
  }
}

}  // namespace
