/*
 * Runs the compositor's screenshot program in a temporary folder and loads the picture it leaves
 * there.
 */
#include "tests/app/support/compositor_shot.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace brixo::test {

QImage CompositorShot() {
  QTemporaryDir folder;
  if (!folder.isValid()) return {};
  QProcess shooter;
  // It writes its picture into the folder it runs in.
  shooter.setWorkingDirectory(folder.path());
  shooter.start(QStringLiteral("weston-screenshooter"), {});
  // A program that could not start also makes waitForFinished return false, so a missing tool
  // gives a null image.
  if (!shooter.waitForFinished(10000) || shooter.exitCode() != 0) return {};
  const QStringList shots = QDir(folder.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
  if (shots.size() != 1) return {};
  return QImage(folder.filePath(shots.front())).convertToFormat(QImage::Format_RGB32);
}

}  // namespace brixo::test
