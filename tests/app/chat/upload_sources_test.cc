/*
 * Tests the ways a file or picture becomes ready to upload: dropped as a URL, made from an image,
 * or picked in a file dialog. A dropped file passes from UploadFile to UploadPreparation, which
 * carries its path and leaves the data empty, while an image is encoded into the preparation
 * itself. Choosing goes through UploadFileChooser, either with a function the test installs or
 * with the real QFileDialog, which the tests drive by finding it under its window. The installed
 * function outlives the test that set it, so the fixture clears it each time.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QUrl>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/UploadFile.h"
#include "app/chat/UploadFileChooser.h"
#include "app/chat/UploadPreparation.h"
#include "support/test_environment.h"
#include "tests/app/support/app_test.h"

namespace {

using brixo::test::WaitFor;

// The QFile closes as it goes out of scope, so the bytes are flushed before the caller uses the
// returned path. A failed open is recorded without ending the test.
QString WriteFile(const QString& path, const QByteArray& contents) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(contents);
  return path;
}

class UploadSourcesTest : public brixo::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so it has to be asked
    // about here.
    if (HasFatalFailure()) return;
    folder_ = QString::fromStdString(brixo::test::MakeTempDir("uploads"));
  }
  void TearDown() override {
    // A test's chooser may capture its locals by reference. Left installed, it would dangle and
    // would also stand in for the real dialog in later tests.
    UploadFileChooser::setChooser({});
    AppTest::TearDown();
  }

  QString folder_;
};

TEST_F(UploadSourcesTest, ADroppedFileGoesToTheSheetByPathUnderItsFullPathUnread) {
  const QString path = WriteFile(folder_ + "/report final.pdf", QByteArray(200000, 'x'));
  const std::optional<UploadFile> dropped = UploadFile::fromDroppedURL(QUrl::fromLocalFile(path));
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->fileName, path);
  EXPECT_EQ(dropped->refusal(), std::nullopt);
  const UploadPreparation prepared = UploadPreparation::fromUploadFile(*dropped);
  EXPECT_EQ(prepared.filePath, path);
  EXPECT_EQ(prepared.fileName, path);
  EXPECT_TRUE(prepared.data.isEmpty());
}

TEST_F(UploadSourcesTest, OnlyAddressesOfLocalFilesAreOffered) {
  const std::vector<QUrl> refused = {
      QUrl(QStringLiteral("https://example.com/a.png")),
      QUrl(),
  };
  for (const QUrl& url : refused) {
    SCOPED_TRACE(url.toString().toStdString());
    EXPECT_FALSE(UploadFile::fromDroppedURL(url));
  }
}

TEST_F(UploadSourcesTest, AnImageGoesOutAsPngNamedAfterTheCaptureAndTheDate) {
  QImage image(20, 10, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  const std::optional<UploadPreparation> prepared =
      UploadPreparation::fromImage(image, QDateTime(QDate(2026, 12, 14), QTime(9, 41)));
  ASSERT_TRUE(prepared);
  EXPECT_TRUE(prepared->data.startsWith(QByteArray::fromHex("89504E470D0A1A0A")));
  // Naming the format makes decoding fail, and the size come out wrong, if the data is anything
  // but a PNG.
  EXPECT_EQ(QImage::fromData(prepared->data, "PNG").size(), QSize(20, 10));
  EXPECT_TRUE(prepared->fileName.startsWith(QStringLiteral("From screen capture-")))
      << prepared->fileName.toStdString();
  EXPECT_TRUE(prepared->fileName.contains(QStringLiteral("2026")));
  EXPECT_TRUE(prepared->fileName.endsWith(QStringLiteral(".png")));

  // A null image has nothing to encode and gives no preparation, so a caller has to test the
  // result before using it.
  EXPECT_FALSE(UploadPreparation::fromImage(QImage(), QDateTime::currentDateTime()));
}

TEST_F(UploadSourcesTest, AChosenFileIsNamedByItsPathInTheDialogsFolderAsPlainText) {
  EXPECT_EQ(UploadFile::fromChosenPath(folder_ + "/a b.txt", folder_).fileName,
            QStringLiteral("a b.txt"));
  // The path is not a URL: %20 stays as three characters and does not become a space. Only the
  // dialog's folder is taken off the front, so the subfolder remains in the name.
  EXPECT_EQ(UploadFile::fromChosenPath(folder_ + "/sub/%20.txt", folder_).fileName,
            QStringLiteral("sub/%20.txt"));

  QWidget window;
  std::vector<QString> chosen;
  // This chooser calls done before it returns, which is why the result can be checked below
  // without waiting.
  UploadFileChooser::setChooser([&](QWidget* on, UploadFileChooser::Chosen done) {
    EXPECT_EQ(on, &window);
    done(folder_ + "/a b.txt", folder_);
  });
  UploadFileChooser::choose(&window, [&](const QString& path, const QString& folder) {
    chosen.push_back(UploadFile::fromChosenPath(path, folder).fileName);
  });
  EXPECT_EQ(chosen, std::vector<QString>{QStringLiteral("a b.txt")});
}

TEST_F(UploadSourcesTest, TheDefaultChooserIsAWindowModalDialogForOneExistingFile) {
  const QString path = WriteFile(folder_ + "/a b.txt", "hello");
  QWidget window;
  window.show();
  std::vector<std::pair<QString, QString>> chosen;
  const auto record = [&](const QString& file, const QString& folder) {
    chosen.emplace_back(file, folder);
  };

  UploadFileChooser::choose(&window, record);
  QFileDialog* dialog = window.findChild<QFileDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
  dialog->reject();
  // The closed dialog is destroyed some time after reject returns. Without this wait the next
  // findChild could return the old dialog.
  EXPECT_TRUE(WaitFor([&] { return window.findChild<QFileDialog*>() == nullptr; }));
  EXPECT_TRUE(chosen.empty());

  UploadFileChooser::choose(&window, record);
  dialog = window.findChild<QFileDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->setDirectory(folder_);
  dialog->selectFile(path);
  // QFileDialog::accept is protected, so it is invoked by name. The call is direct on this thread,
  // so the choice has been reported when it returns.
  QMetaObject::invokeMethod(dialog, "accept");  // the dialog's Open button
  ASSERT_EQ(chosen.size(), 1u);
  // Compared in canonical form because the dialog may spell the folder differently, for example
  // when the temporary directory is reached through a symbolic link.
  EXPECT_EQ(QFileInfo(chosen.front().first).canonicalFilePath(),
            QFileInfo(path).canonicalFilePath());
  EXPECT_EQ(UploadFile::fromChosenPath(chosen.front().first, chosen.front().second).fileName,
            QStringLiteral("a b.txt"));
}

// A file the panel offers that cannot be uploaded is refused over the panel:
// the alert's OK closes the alert alone, and the panel takes another choice.
TEST_F(UploadSourcesTest, TheDialogRefusesAFileThatCannotGoAndStaysOpenForAnother) {
  const QString fifo = folder_ + "/pipe";
  // A named pipe exists and can be selected like a file, but reading it would block until
  // something wrote to it.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString notes = WriteFile(folder_ + "/notes.txt", "notes");
  QWidget window;
  window.show();
  QStringList chosen;
  UploadFileChooser::choose(&window,
                            [&](const QString& file, const QString&) { chosen.append(file); });
  auto* const dialog = window.findChild<QFileDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->setDirectory(folder_);
  dialog->selectFile(fifo);
  QMetaObject::invokeMethod(dialog, "accept");
  ASSERT_EQ(app().alerts().size(), 1);
  EXPECT_EQ(app().alerts().front(),
            qtTrId("S_UPLOAD_REFUSED_ALERT").arg(fifo, qtTrId("S_UPLOAD_REASON_FIFO")));
  // The refusal must leave the dialog up and report nothing; the same dialog pointer is used again
  // for the second choice.
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(chosen.isEmpty());

  dialog->selectFile(notes);
  QMetaObject::invokeMethod(dialog, "accept");
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(QFileInfo(chosen.front()).canonicalFilePath(), QFileInfo(notes).canonicalFilePath());
  EXPECT_TRUE(WaitFor([&] { return window.findChild<QFileDialog*>() == nullptr; }));
  // Still the one alert from the pipe: the accepted file added none.
  EXPECT_EQ(app().alerts().size(), 1);
}

}  // namespace
