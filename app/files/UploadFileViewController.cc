/*
 * Runs the upload sheet from prepared content to one call on the delegate. A prepare method stores
 * either bytes in memory or an offer of a file on disk, and splits the name from its extension.
 * Loading the view then draws the stored image and, for a file on disk, starts a background decode
 * that may replace the icon. Submitting picks the delegate call by whether an offer is held, then
 * closes the sheet. Preparing has to come before the view loads, because the name field and the
 * Upload button are filled in just once, at loading.
 */
#include "app/files/UploadFileViewController.h"

#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "app/files/UploadFileSource.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/BXKImage.h"
#include "app/kit/BXKPictureDecoder.h"
#include "app/kit/BackgroundWork.h"
#include "app/kit/DialogKeys.h"
#include "app/kit/ViewController/WindowController.h"
#include "ui_UploadFileViewController.h"

namespace {

// With no separator lastIndexOf gives -1, so mid(0) returns the whole text: "a/b.txt" split at "/"
// gives "b.txt", and so does "b.txt".
QString textAfterLast(const QString& text, QChar separator) {
  return text.mid(text.lastIndexOf(separator) + 1);
}

// The kind icon of the extension, as written, else the plain one.
QImage kindImage(const QString& extension) {
  const QString kind = QStringLiteral("file_type_") + extension;
  if (QFile::exists(QStringLiteral(":/images/%1.png").arg(kind))) {
    return BXKImage::named(kind).toImage();
  }
  return BXKImage::named(QStringLiteral("file_type_default")).toImage();
}

}  // namespace

UploadFileViewController::UploadFileViewController()
    : ui_(std::make_unique<Ui::UploadFileViewController>()) {}

// Defined here because the header only declares the Ui class, and unique_ptr needs the full type
// to delete it.
UploadFileViewController::~UploadFileViewController() = default;

void UploadFileViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  // The sheet's window takes it: a screen reader names the sheet so.
  root->setWindowTitle(qtTrId("S_ACCESSIBLE_UPLOAD_SHEET"));
  // The field is named by its label.
  ui_->_fileNameLabel->setBuddy(ui_->fileNameTextField);
  connect(ui_->_uplaodButton, &QPushButton::clicked, this,
          &UploadFileViewController::_submitButtonClick);
  connect(ui_->_cancelButton, &QPushButton::clicked, this,
          &UploadFileViewController::_cancelButtonClick);
  bxk::bindDialogKeys(*root, ui_->_uplaodButton, ui_->_cancelButton);
}

void UploadFileViewController::prepareForUploadField(const QByteArray& data,
                                                     const QString& fileName, const QString&) {
  prepared_ = true;
  fileData_ = data;
  takeName(fileName);
  filePreviewImage_ = QImage::fromData(data);
  // fromData gives a null image for bytes Qt cannot decode. The icon needs fileExtension_, so
  // takeName has to run first.
  if (filePreviewImage_.isNull()) filePreviewImage_ = kindImage(fileExtension_);
}

void UploadFileViewController::prepareForUploadFile(const BXCFileOffer& file,
                                                    const QString& fileName, const QString&) {
  prepared_ = true;
  fileOffer_ = file;
  // Kept as a QString for UploadFileSource, which encodes it back to the file system's bytes. A
  // path that is not empty is also what makes viewDidLoad start the background preview.
  filePath_ = QFile::decodeName(file.path().c_str());
  takeName(fileName);
  filePreviewImage_ = kindImage(fileExtension_);
}

void UploadFileViewController::takeName(const QString& fileName) {
  fileName_ = textAfterLast(fileName, QLatin1Char('/'));
  // The dot is sought after the folders are cut off, so "v1.2/notes" has no extension. "a.tar.gz"
  // gives "gz", and ".profile" gives "profile".
  fileExtension_ =
      fileName_.contains(QLatin1Char('.')) ? textAfterLast(fileName_, QLatin1Char('.')) : QString();
}

void UploadFileViewController::showPreview(const QImage& image) {
  // Stored even when there is no view to draw on yet; viewDidLoad passes the stored image in
  // again.
  filePreviewImage_ = image;
  if (image.isNull() || !isViewLoaded()) return;
  QLabel* const preview = ui_->uploadImageView;
  preview->setPixmap(QPixmap::fromImage(
      image.scaled(preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Null when the file is no picture the app can read.
void UploadFileViewController::loadFilePreview() {
  // Read before the work starts, since widgets must not be touched from a worker.
  const QSize drawn = ui_->uploadImageView->size();
  // The sheet may be closed and destroyed while the decode runs. The worker gets copies of the
  // path and size, and the result is dropped once this pointer is null.
  const QPointer<UploadFileViewController> self(this);
  bxk::runInBackground<QImage>(
      [path = filePath_, drawn] {
        const std::unique_ptr<QIODevice> file = UploadFileSource::open(path);
        if (!file) return QImage();
        // The reader does not own its device, so `file` is declared first and outlives it.
        QImageReader reader(file.get());
        if (!reader.canRead()) return QImage();
        const auto turn = BXKPictureDecoder::turnFor(reader, drawn);
        return BXKPictureDecoder::readFrame(reader, drawn);
      },
      [self](QImage image) {
        // A null image means the file did not open or decode; the kind icon then stays.
        if (self && !image.isNull()) self->showPreview(image);
      });
}

void UploadFileViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  QWidget* const root = view();
  root->setAutoFillBackground(true);
  QPalette palette = root->palette();
  palette.setColor(QPalette::Window, Qt::white);
  root->setPalette(palette);
  showPreview(filePreviewImage_);
  if (!filePath_.isEmpty()) loadFilePreview();
  ui_->fileNameTextField->setText(bxk::escapedName(fileName_));
  // Nothing was prepared, so there is nothing to hand on.
  ui_->_uplaodButton->setEnabled(prepared_);
}

void UploadFileViewController::viewWillAppear() {
  ViewController::viewWillAppear();
  ui_->_descLabel->setText(qtTrId("S_UPLOAD_FILE_DESC_LABEL"));
  ui_->_fileNameLabel->setText(qtTrId("S_UPLOAD_FILE_NAME_LABEL"));
  ui_->_cancelButton->setText(bxk::literalTitle(qtTrId("S_BUTTON_TITLE_CANCEL")));
  ui_->_uplaodButton->setText(bxk::literalTitle(qtTrId("S_BUTTON_TITLE_UPLOAD")));
}

// The extension stays the prepared one, whatever ending the edited name has.
void UploadFileViewController::_submitButtonClick() {
  // Keeps the sheet to one upload: after the first submission the button is off, so a second call
  // stops here. The method is public, so it cannot count on being reached by a click alone.
  if (!prepared_ || !isViewLoaded() || !ui_->_uplaodButton->isEnabled()) return;
  const QString typed = ui_->fileNameTextField->text();
  // An empty name leaves the sheet open with both buttons still on.
  if (typed.isEmpty()) return;
  // The field shows reordering characters as escapes; an untouched name
  // goes on as the file has it, an edited one as typed ("AC/DC tour" too:
  // the form keeps only the stored file name free of folders).
  if (typed != bxk::escapedName(fileName_)) fileName_ = typed;
  // Turned off before the delegate runs, so a delegate that comes back into this method cannot
  // submit twice.
  ui_->_uplaodButton->setEnabled(false);
  ui_->_cancelButton->setEnabled(false);
  // Null when no delegate was set or its owner is gone; the sheet then closes with nothing handed
  // on.
  if (UploadFileViewControllerDelegate* const listener = delegate_.get()) {
    if (!fileOffer_) {
      // The name goes out twice, as file name and as title. If "plan.pdf" was edited to
      // "plan.txt", the extension passed is still "pdf".
      listener->uploadFile(*this, fileData_, fileName_, fileName_, fileExtension_);
    } else {
      listener->uploadFileAtPath(*this, *fileOffer_, fileName_, fileName_, fileExtension_);
    }
  }
  dismiss();
}

void UploadFileViewController::_cancelButtonClick() { dismiss(); }

void UploadFileViewController::dismiss() {
  if (const auto window = windowController()) window->close();
}

// These widgets exist only after setupUi has run, so the accessors need a loaded view.
QLabel* UploadFileViewController::uploadImageView() const { return ui_->uploadImageView; }
QLineEdit* UploadFileViewController::fileNameTextField() const { return ui_->fileNameTextField; }
QPushButton* UploadFileViewController::cancelButton() const { return ui_->_cancelButton; }
QPushButton* UploadFileViewController::uploadButton() const { return ui_->_uplaodButton; }
