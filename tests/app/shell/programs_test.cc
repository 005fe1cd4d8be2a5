/*
 * Starts the built programs as separate processes and judges them by exit code, output and the
 * pictures they write. RunProgram starts them, sets the Qt platform, waits for the end and returns
 * a Finished. The gallery runs for each scene, for its list, under an X server and with bad
 * arguments; the main program gets one smoke run. Scene names come from the storyboard in this
 * process and are compared with those the gallery prints.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

#include "app/kit/ViewController/Storyboard.h"
#include "support/test_environment.h"

namespace {

const QString kAppDir = QStringLiteral(BRIXO_APP_BINARY_DIR);
constexpr int kProgramWaitMs = 60000;

// A normal end and the exit code are kept apart, because a test may expect a run that ends
// normally with a code other than 0.
struct Finished {
  bool ok = false;
  int exitCode = -1;
  QString output;
};

Finished RunProgram(const QString& program, const QStringList& arguments, const QString& platform) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // An empty platform removes the variable, so an inherited value cannot decide and Qt picks the
  // platform itself.
  if (platform.isEmpty()) {
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
  } else {
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
  }
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  Finished finished;
  // The wait is false on a timeout and also when the program could not be started; the exit status
  // keeps a crash from counting as an end.
  finished.ok =
      process.waitForFinished(kProgramWaitMs) && process.exitStatus() == QProcess::NormalExit;
  // Means something only after a normal exit, so callers look at ok as well.
  finished.exitCode = process.exitCode();
  finished.output = QString::fromLocal8Bit(process.readAll());
  return finished;
}

// The storyboard's scenes as the gallery program has them: read before any
// test adds scenes of its own.
const QStringList& GalleryScenes() {
  // Filled on the first call, when the scene tests are registered and none has run yet; later
  // calls return the same list.
  static const QStringList scenes = Storyboard::main().sceneIdentifiers();
  return scenes;
}

// One test per scene the gallery renders, so that a slow scene has its own
// time limit and a failure names its scene.
class GallerySceneTest : public testing::TestWithParam<QString> {};

TEST_P(GallerySceneTest, RendersToAPictureOffscreenAndShown) {
  const QString scene = GetParam();
  const QString folder = QString::fromStdString(brixo::test::MakeTempDir("gallery"));
  for (const bool show : {false, true}) {
    // The two passes write different files, so the shown pass cannot succeed on the picture left
    // by the hidden one.
    const QString shot = folder + "/" + scene + (show ? "-shown.png" : ".png");
    QStringList arguments = {"--scene", scene, "--shot", shot};
    if (show) arguments << "--show";
    const Finished finished = RunProgram(kAppDir + "/brixo_gallery", arguments, "offscreen");
    ASSERT_TRUE(finished.ok && finished.exitCode == 0) << finished.output.toStdString();
    const QImage image(shot);
    EXPECT_FALSE(image.isNull()) << shot.toStdString();
    EXPECT_GT(image.width(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, GallerySceneTest, testing::ValuesIn(GalleryScenes()),
                         [](const testing::TestParamInfo<QString>& info) {
                           // GoogleTest accepts letters, digits and underscores in these names and
                           // wants them unique, so scene identifiers have to keep to that.
                           return info.param.toStdString();
                         });

TEST(GalleryTest, ListsTheScenesOfTheStoryboard) {
  const Finished listed = RunProgram(kAppDir + "/brixo_gallery", {"--list"}, "offscreen");
  ASSERT_TRUE(listed.ok && listed.exitCode == 0) << listed.output.toStdString();
  // Keeps the lines made of a single word, so messages that share the merged output are not taken
  // for scenes.
  const QStringList scenes =
      listed.output.split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^\\w+$"));
  // One scene is asked for by name, so two empty lists cannot pass as equal.
  EXPECT_TRUE(scenes.contains(QStringLiteral("SubdomainViewController")));
  // Compares the order as well as the names.
  EXPECT_EQ(scenes, GalleryScenes());
}

TEST(GalleryTest, RendersUnderAnXServer) {
  const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
  if (xvfbRun.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed";
  const QString shot = QString::fromStdString(brixo::test::MakeTempDir("xvfb")) + "/scene.png";
  // The -a option lets xvfb-run look for a free display number, so runs side by side do not
  // collide. The empty platform makes Qt choose for the display that xvfb-run provides.
  const Finished finished = RunProgram(xvfbRun,
                                       {"-a", kAppDir + "/brixo_gallery", "--scene",
                                        "SubdomainViewController", "--show", "--shot", shot},
                                       "");
  ASSERT_TRUE(finished.ok && finished.exitCode == 0) << finished.output.toStdString();
  const QImage image(shot);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(480, 400));
}

TEST(GalleryTest, UnknownSceneOrMissingArgumentsFail) {
  const QString shot = QString::fromStdString(brixo::test::MakeTempDir("bad")) + "/x.png";
  // The first list is complete but names an unknown scene; the second has no --shot. Both have to
  // end normally with code 2, not by a crash or a timeout.
  for (const QStringList& arguments :
       {QStringList{"--scene", "NoSuchScene", "--shot", shot}, QStringList{"--scene", "x"}}) {
    const Finished finished = RunProgram(kAppDir + "/brixo_gallery", arguments, "offscreen");
    EXPECT_TRUE(finished.ok);
    EXPECT_EQ(finished.exitCode, 2) << arguments.join(' ').toStdString();
  }
  // The unknown scene came with a usable path, so this shows that its failure left no picture
  // behind.
  EXPECT_FALSE(QFile::exists(shot));
}

// Runs the program from the build folder, not from an installed tree.
TEST(ProgramTest, SmokeRunShowsTheFirstWindowAndExitsCleanly) {
  const Finished finished = RunProgram(kAppDir + "/Brixo", {"--smoke"}, "offscreen");
  EXPECT_TRUE(finished.ok) << finished.output.toStdString();
  EXPECT_EQ(finished.exitCode, 0) << finished.output.toStdString();
}

}  // namespace
