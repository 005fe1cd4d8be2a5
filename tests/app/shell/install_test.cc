/*
 * Runs CMake's install step on the build tree into a fresh temporary prefix and checks the
 * installed tree. The launcher entry is read first, and its Exec and Icon values lead to the
 * program and icon paths that are looked up. Last, the installed program itself is started from
 * that prefix with --smoke.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QString>

#include "support/test_environment.h"

namespace {

// The program installs with a launcher entry whose id the unread badge names
// ("application://brixo.desktop") and whose program and icons are installed
// too, with its manual page and metainfo; the installed program runs with its
// private library, none of which lands in a public library folder.
TEST(InstallTest, TheProgramComesWithItsLauncherEntryAndIconsAndRuns) {
  const QString prefix = QString::fromStdString(brixo::test::MakeTempDir("prefix"));
  QProcess install;
  // Merged channels let the one readAll below show errors together with progress when the install
  // fails.
  install.setProcessChannelMode(QProcess::MergedChannels);
  install.start(QStringLiteral(BRIXO_CMAKE_COMMAND),
                {"--install", QStringLiteral(BRIXO_BINARY_DIR), "--prefix", prefix});
  ASSERT_TRUE(install.waitForFinished(60000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

  const QString entryPath = prefix + "/share/applications/brixo.desktop";
  ASSERT_TRUE(QFileInfo::exists(entryPath));
  // A desktop entry is written in INI syntax, so QSettings can read its keys from the group of
  // that name.
  QSettings entry(entryPath, QSettings::IniFormat);
  entry.beginGroup(QStringLiteral("Desktop Entry"));
  EXPECT_EQ(entry.value("Type").toString(), QStringLiteral("Application"));
  EXPECT_EQ(entry.value("Name").toString(), QStringLiteral("Brixo"));
  const QString program = entry.value("Exec").toString();
  // Exec is taken as a bare file name under bin: an absolute path or added arguments would name no
  // existing file here and fail.
  EXPECT_TRUE(QFileInfo(prefix + "/bin/" + program).isExecutable()) << program.toStdString();
  const QString icon = entry.value("Icon").toString();
  for (const char* size : {"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"}) {
    EXPECT_TRUE(
        QFileInfo::exists(prefix + "/share/icons/hicolor/" + size + "/apps/" + icon + ".png"))
        << size << " " << icon.toStdString();
  }
  EXPECT_TRUE(QFileInfo::exists(prefix + "/share/icons/hicolor/scalable/apps/" + icon + ".svg"));
  EXPECT_TRUE(QFileInfo::exists(prefix + "/share/man/man1/Brixo.1.gz"));
  EXPECT_TRUE(QFileInfo::exists(prefix + "/share/metainfo/com.brixo.desktop.metainfo.xml"));

  // The pattern also matches versioned names such as libx.so.1. A match has to sit directly in a
  // folder named brixo, wherever that folder is in the prefix.
  QDirIterator libraries(prefix, {"*.so*"}, QDir::Files, QDirIterator::Subdirectories);
  while (libraries.hasNext()) {
    const QString library = libraries.next();
    EXPECT_EQ(QFileInfo(library).dir().dirName(), QStringLiteral("brixo")) << library.toStdString();
  }
  QProcess run;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // An inherited library path could lead the loader to libraries outside the prefix and hide that
  // the installed program does not find its own.
  environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
  // The offscreen platform lets the run work without a display.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  run.setProcessEnvironment(environment);
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start(prefix + "/bin/" + program, {"--smoke"});
  ASSERT_TRUE(run.waitForFinished(60000));
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.exitCode(), 0) << run.readAll().toStdString();
}

}  // namespace
