/*
 * Checks the sheet on which a file is named before it is uploaded: what it takes from a given
 * path, what it shows, and what it hands on. Most tests let Show() prepare a sheet, give it the
 * recorder as delegate and put it in a window, then type into the name field and click a button.
 * UploadRecorder turns each delegate call into an Upload, whether the sheet was made for bytes or
 * for a file on disk. Closing is waited for through Closed(), while a sheet that must stay open is
 * checked at once.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <vector>

#include "app/files/UploadFileViewController.h"
#include "app/kit/BXKImage.h"
#include "app/kit/ViewController/WindowController.h"
#include "cocoa/BXCFileOffer.h"
#include "tests/app/support/app_test.h"

namespace {

using brixo::test::WaitFor;

// Either data or filePath is filled, depending on which delegate method was called.
// sheetStillShown is taken during that call, so it tells whether the upload came before the
// closing.
struct Upload {
  QByteArray data;
  QString filePath;
  QString fileName;
  QString fileTitle;
  QString fileExtension;
  bool sheetStillShown;
};

class UploadRecorder : public QObject, public UploadFileViewControllerDelegate {
 public:
  void uploadFile(UploadFileViewController& sheet, const QByteArray& data, const QString& fileName,
                  const QString& fileTitle, const QString& fileExtension) override {
    uploads.push_back(
        {data, {}, fileName, fileTitle, fileExtension, sheet.view()->window()->isVisible()});
  }
  void uploadFileAtPath(UploadFileViewController& sheet, const BXCFileOffer& file,
                        const QString& fileName, const QString& fileTitle,
                        const QString& fileExtension) override {
    uploads.push_back({{},
                       QString::fromStdString(file.path()),
                       fileName,
                       fileTitle,
                       fileExtension,
                       sheet.view()->window()->isVisible()});
  }
  std::vector<Upload> uploads;
};

QByteArray PngBytes() {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The format has to be named, since a buffer has no file name whose ending could tell it.
  image.save(&buffer, "PNG");
  return bytes;
}

class UploadSheetTest : public brixo::test::AppTest {
 protected:
  // A prepared sheet shown in a window of its own, as the segue shows it.
  UploadFileViewController& Show(const QByteArray& data, const QString& name, bool prepare = true) {
    auto sheet = std::make_unique<UploadFileViewController>();
    // Taken before the move, which hands over the pointer but leaves the sheet where it is. The
    // returned reference must not be used after the next Show(), which replaces window_ and lets
    // go of the earlier window.
    UploadFileViewController& shown = *sheet;
    if (prepare) sheet->prepareForUploadField(data, name, name);
    sheet->setDelegate(&recorder_);
    window_ = WindowController::create(std::move(sheet));
    window_->showWindow();
    return shown;
  }

  bool Closed() const {
    return WaitFor([this] { return !window_->window()->isVisible(); });
  }

  UploadRecorder recorder_;
  // Declared after recorder_, so the fixture lets go of the window, and the sheet in it, before
  // the sheet's delegate is destroyed.
  std::shared_ptr<WindowController> window_;
};

TEST_F(UploadSheetTest, TheNameIsWhatFollowsTheLastSlashAndTheExtensionWhatFollowsItsLastDot) {
  struct Case {
    const char* given;
    const char* name;
    const char* extension;
    const char* field = nullptr;  // what the name field shows, when not the name
  };
  // A date's slashes count like a path's, so "12/14/26, 9:41 AM.png" is cut down to "26, 9:41
  // AM.png". A leading dot counts too and gives .bashrc the extension "bashrc", while nothing
  // follows the last dot of "name." or "..", so theirs is empty.
  const std::vector<Case> cases = {
      {"/home/ann/dir/report.final.pdf", "report.final.pdf", "pdf"},
      {"dir/report.final.pdf", "report.final.pdf", "pdf"},
      {"README", "README", ""},
      {"name.", "name.", ""},
      {".bashrc", ".bashrc", "bashrc"},
      {"..", "..", ""},
      {"dir/", "", ""},
      {"From screen capture-12/14/26, 9:41 AM.png", "26, 9:41 AM.png", "png"},
      {"dir/report\u202Etxt.exe", "report\u202Etxt.exe", "exe", "report[U+202E]txt.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    UploadFileViewController sheet;
    sheet.prepareForUploadField("x", QString::fromUtf8(c.given), QString::fromUtf8(c.given));
    sheet.view();
    EXPECT_EQ(sheet.fileName(), QString::fromUtf8(c.name));
    EXPECT_EQ(sheet.fileExtension(), QString::fromUtf8(c.extension));
    EXPECT_EQ(sheet.fileNameTextField()->text(), QString::fromUtf8(c.field ? c.field : c.name));
  }
}

// U+202E turns the direction of the text after it, so the field spells it out as [U+202E]. Handing
// on the field's text would put those eight characters into the file's name, so an unedited name
// has to come from what was prepared.
TEST_F(UploadSheetTest, AnUntouchedNameGoesOnAsTheFileHasItThoughItsFieldShowsEscapes) {
  UploadFileViewController& sheet = Show("data", QStringLiteral("report\u202Etxt.exe"));
  QTest::mouseClick(sheet.uploadButton(), Qt::LeftButton);
  ASSERT_EQ(recorder_.uploads.size(), 1u);
  EXPECT_EQ(recorder_.uploads.front().fileName, QStringLiteral("report\u202Etxt.exe"));
}

TEST_F(UploadSheetTest, UploadHandsTheEditedNameWithThePreparedExtensionOnceThenCloses) {
  UploadFileViewController& sheet = Show("%PDF-1.4 body", "dir/report.final.pdf");
  EXPECT_EQ(sheet.uploadButton()->text(), QStringLiteral("Upload"));
  EXPECT_EQ(sheet.cancelButton()->text(), QStringLiteral("Cancel"));
  // The typed ending differs from the prepared one to show which counts: name and title become
  // x.png, the extension stays pdf.
  sheet.fileNameTextField()->setText(QStringLiteral("x.png"));
  QTest::mouseClick(sheet.uploadButton(), Qt::LeftButton);
  // Called directly, because Qt ignores a mouse click on a disabled button and the sheet's own
  // guard would go untested.
  sheet._submitButtonClick();  // a second press reaches nothing
  ASSERT_EQ(recorder_.uploads.size(), 1u);
  const Upload& upload = recorder_.uploads.front();
  EXPECT_EQ(upload.data, QByteArray("%PDF-1.4 body"));
  EXPECT_EQ(upload.fileName, QStringLiteral("x.png"));
  EXPECT_EQ(upload.fileTitle, QStringLiteral("x.png"));
  EXPECT_EQ(upload.fileExtension, QStringLiteral("pdf"));
  EXPECT_TRUE(upload.sheetStillShown);
  EXPECT_FALSE(sheet.uploadButton()->isEnabled());
  EXPECT_FALSE(sheet.cancelButton()->isEnabled());
  EXPECT_TRUE(Closed());
}

// Slashes are the user's text: "AC/DC tour" is a title, not a path.
TEST_F(UploadSheetTest, ATypedNameGoesOnAsTyped) {
  // Only a prepared name is cut at its last slash: "dir/" given to the sheet leaves an empty name,
  // but typed into the field it is handed on whole.
  for (const char* typed : {"AC/DC tour", "../../x", "/etc/passwd", "dir/", "/", "a\\b"}) {
    SCOPED_TRACE(typed);
    recorder_.uploads.clear();
    UploadFileViewController& sheet = Show("data", "notes.txt");
    sheet.fileNameTextField()->setText(QString::fromUtf8(typed));
    QTest::mouseClick(sheet.uploadButton(), Qt::LeftButton);
    ASSERT_EQ(recorder_.uploads.size(), 1u);
    EXPECT_EQ(recorder_.uploads.front().fileName, QString::fromUtf8(typed));
    EXPECT_EQ(recorder_.uploads.front().fileTitle, QString::fromUtf8(typed));
    EXPECT_EQ(recorder_.uploads.front().fileExtension, QStringLiteral("txt"));
  }
}

TEST_F(UploadSheetTest, ASheetForAFileHandsOnItsPathAndTheEditedName) {
  auto prepared = std::make_unique<UploadFileViewController>();
  UploadFileViewController& sheet = *prepared;
  sheet.prepareForUploadFile(BXCFileOffer::examine("/nowhere/notes.py"),
                             QStringLiteral("/nowhere/notes.py"),
                             QStringLiteral("/nowhere/notes.py"));
  sheet.setDelegate(&recorder_);
  window_ = WindowController::create(std::move(prepared));
  window_->showWindow();
  EXPECT_EQ(sheet.fileNameTextField()->text(), QStringLiteral("notes.py"));
  // No picture: the kind icon stays.
  EXPECT_FALSE(sheet.filePreviewImage().isNull());
  sheet.fileNameTextField()->setText(QStringLiteral("script.py"));
  QTest::mouseClick(sheet.uploadButton(), Qt::LeftButton);
  ASSERT_EQ(recorder_.uploads.size(), 1u);
  const Upload& upload = recorder_.uploads.front();
  // The recorder fills filePath only in uploadFileAtPath, so this also proves that the sheet chose
  // that call over the one for bytes.
  EXPECT_EQ(upload.filePath, QStringLiteral("/nowhere/notes.py"));
  EXPECT_TRUE(upload.data.isEmpty());
  EXPECT_EQ(upload.fileName, QStringLiteral("script.py"));
  EXPECT_EQ(upload.fileExtension, QStringLiteral("py"));
  EXPECT_TRUE(Closed());
}

TEST_F(UploadSheetTest, ABlankNameGoesOnAndAnEmptyOneKeepsTheSheetOpen) {
  UploadFileViewController& sheet = Show("data", "notes.txt");
  sheet.fileNameTextField()->clear();
  QTest::mouseClick(sheet.uploadButton(), Qt::LeftButton);
  EXPECT_TRUE(recorder_.uploads.empty());
  EXPECT_TRUE(sheet.uploadButton()->isEnabled());
  EXPECT_TRUE(window_->window()->isVisible());

  // Blanks are not trimmed away, so three of them count as a name. The sheet is the one that was
  // just refused, which shows that it can still upload afterwards.
  sheet.fileNameTextField()->setText(QStringLiteral("   "));
  QTest::mouseClick(sheet.uploadButton(), Qt::LeftButton);
  ASSERT_EQ(recorder_.uploads.size(), 1u);
  EXPECT_EQ(recorder_.uploads.front().fileName, QStringLiteral("   "));
  EXPECT_EQ(recorder_.uploads.front().fileExtension, QStringLiteral("txt"));
}

TEST_F(UploadSheetTest, CancelAndAMissingDelegateOnlyClose) {
  UploadFileViewController& cancelled = Show("data", "notes.txt");
  QTest::mouseClick(cancelled.cancelButton(), Qt::LeftButton);
  EXPECT_TRUE(Closed());

  auto gone = std::make_unique<UploadRecorder>();
  UploadFileViewController& orphan = Show("data", "notes.txt");
  orphan.setDelegate(gone.get());
  // The delegate dies while the sheet is still open. Upload must then close without calling it,
  // and without falling back on recorder_, which Show() had set first.
  gone.reset();
  QTest::mouseClick(orphan.uploadButton(), Qt::LeftButton);
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(recorder_.uploads.empty());
}

// A screen reader names the file-name field by the label above it.
TEST_F(UploadSheetTest, TheNameFieldIsNamedByItsLabel) {
  UploadFileViewController& sheet = Show("data", "notes.txt");
  const auto* const label = sheet.view()->findChild<QLabel*>(QStringLiteral("_fileNameLabel"));
  ASSERT_NE(label, nullptr);
  ASSERT_FALSE(label->text().isEmpty());
  QAccessibleInterface* const field =
      QAccessible::queryAccessibleInterface(sheet.fileNameTextField());
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(QAccessible::Name), label->text());
  // An equal name could also come from a string set on the field. The relation shows that the
  // label object itself is what names it.
  const auto labelled = field->relations(QAccessible::Label);
  ASSERT_EQ(labelled.size(), 1);
  EXPECT_EQ(labelled.front().first->object(), label);
}

TEST_F(UploadSheetTest, TheSheetWithoutPreparationOffersNoUpload) {
  UploadFileViewController& sheet = Show({}, {}, false);
  EXPECT_FALSE(sheet.uploadButton()->isEnabled());
  // An empty name would hold the upload back too, so one is typed in to leave the missing
  // preparation as the reason. The button is disabled, hence the direct call.
  sheet.fileNameTextField()->setText(QStringLiteral("typed.txt"));
  sheet._submitButtonClick();
  EXPECT_TRUE(recorder_.uploads.empty());
  EXPECT_TRUE(window_->window()->isVisible());
}

TEST_F(UploadSheetTest, ImagesPreviewThemselvesAndOtherBytesTheirKindIcon) {
  const QImage pdfIcon = BXKImage::named(QStringLiteral("file_type_pdf")).toImage();
  const QImage plainIcon = BXKImage::named(QStringLiteral("file_type_default")).toImage();
  ASSERT_FALSE(pdfIcon.isNull());
  // Were the two icons equal, the rows below could not tell a kind that was found from the
  // fallback.
  ASSERT_NE(pdfIcon, plainIcon);
  struct Case {
    const char* name;
    QByteArray data;
    QImage preview;
  };
  // Decoded from the PNG bytes and not painted anew, because comparing QImages also compares their
  // pixel formats, and decoding need not give back Format_RGB32.
  const QImage picture = QImage::fromData(PngBytes());
  const std::vector<Case> cases = {
      {"report.pdf", PngBytes(), picture},  // image bytes win over the name
      {"photo.png", "not an image", plainIcon},
      {"report.pdf", "%PDF", pdfIcon},
      {"report.PDF", "%PDF", plainIcon},  // the kind is looked up as written
      {"README", "text", plainIcon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UploadFileViewController sheet;
    sheet.prepareForUploadField(c.data, QString::fromUtf8(c.name), QString::fromUtf8(c.name));
    EXPECT_EQ(sheet.filePreviewImage(), c.preview);
    EXPECT_FALSE(
        sheet.view()->findChild<QLabel*>(QStringLiteral("uploadImageView"))->pixmap().isNull());
  }
}

}  // namespace
