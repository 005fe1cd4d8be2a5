#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QString>

#include "support/test_environment.h"

namespace {

// The program installs with a launcher entry whose id the unread badge names
// ("application://brixo.desktop") and whose program and icon are installed too.
TEST(InstallTest, TheProgramComesWithItsLauncherEntryAndIcon) {
  const QString prefix = QString::fromStdString(brixo::test::MakeTempDir("prefix"));
  QProcess install;
  install.setProcessChannelMode(QProcess::MergedChannels);
  install.start(QStringLiteral(BRIXO_CMAKE_COMMAND),
                {"--install", QStringLiteral(BRIXO_BINARY_DIR), "--prefix", prefix});
  ASSERT_TRUE(install.waitForFinished(60000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

  const QString entryPath = prefix + "/share/applications/brixo.desktop";
  ASSERT_TRUE(QFileInfo::exists(entryPath));
  QSettings entry(entryPath, QSettings::IniFormat);
  entry.beginGroup(QStringLiteral("Desktop Entry"));
  EXPECT_EQ(entry.value("Type").toString(), QStringLiteral("Application"));
  EXPECT_EQ(entry.value("Name").toString(), QStringLiteral("Brixo"));
  const QString program = entry.value("Exec").toString();
  EXPECT_TRUE(QFileInfo(prefix + "/bin/" + program).isExecutable()) << program.toStdString();
  const QString icon = entry.value("Icon").toString();
  EXPECT_TRUE(QFileInfo::exists(prefix + "/share/icons/hicolor/128x128/apps/" + icon + ".png"))
      << icon.toStdString();
}

}  // namespace
