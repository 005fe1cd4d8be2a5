/*
 * Fills the header row of a file's detail and picks a preview by the entity's type.
 * layoutWithEntity sets the shared labels first, then hands over to one layout method, which
 * builds its preview inside fileContentView on first use. File and picture previews set the
 * content height as they are built; a document or snippet page starts at height zero, and once it
 * has loaded pageDidLoad sizes it and reports the whole header's height through
 * viewLayoutFinished. The entity is kept for later clicks on the download button.
 */
#include "app/files/FileDetailCellView.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QSize>
#include <QStringList>
#include <QtMath>

#include "app/chat/BXKImageView.h"
#include "app/chat/FileTypeImage.h"
#include "app/files/FileAvatar.h"
#include "app/files/FileLabelLook.h"
#include "app/files/FilePreviewView.h"
#include "app/kit/Accessibility.h"
#include "app/kit/Additions/ButtonAddition.h"
#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/Additions/DateAddition.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/BXKImage.h"
#include "app/kit/BXKImageCache.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/BXKWebImageManager.h"
#include "app/kit/Constants.h"
#include "app/kit/ExternalUrl.h"
#include "app/kit/Views/BXKLabel.h"
#include "app/kit/Views/BXKView.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCUser.h"
#include "cocoa/Utils/BXCUtils.h"
#include "ui_FileDetailCellView.h"

namespace {

constexpr double kPreviewWidth = 280;
constexpr double kMaxPictureHeight = 160;
constexpr int kFileBoxHeight = 80;
const QSize kFileIconSize(40, 50);
// The header's height with an empty preview and a title of one line; pageDidLoad adds the page and
// any further title lines to it.
constexpr double kBaseHeight = 196;
// Width and font size used to measure the wrapped title in pageDidLoad. They have to match how the
// title label is really drawn, or the reported height will be off.
constexpr double kTitleWidth = 246;
constexpr double kTitleFontSize = 13;
constexpr double kTitleLineHeight = 17;

QUrl address(const std::string& value) { return QUrl(QString::fromStdString(value)); }

}  // namespace

FileDetailCellView::FileDetailCellView(QWidget* parent)
    : BXKTableRowView(parent), ui_(std::make_unique<Ui::file_detail_cell>()) {
  ui_->setupUi(this);
  bxk::showTitlesLiterally(*this);
  ui_->_bottomLineView->setBackgroundColor(splitLineColor());
  ui_->_descBackView->setBackgroundColor(bxk::colorWithHexRGB(0xF5F7F9));
  for (QLabel* label : {ui_->descLabel, ui_->_commentWordLabel, ui_->commentsNumLabel})
    FileLabelLook::setTextColor(label, bxk::colorWithHexRGB(0xBBC4CC));
  // The header reads as one line, the file first: its labels, read apart,
  // were the detail's loose texts, dates and sizes without the file.
  for (QLabel* const label : {ui_->creatorNameLabel, ui_->dateLabel, ui_->fileTitleLabel,
                              ui_->descLabel, ui_->_commentWordLabel, ui_->commentsNumLabel}) {
    bxk::setDecorative(*label);
  }
  connect(ui_->downloadButton, &QPushButton::clicked, this,
          &FileDetailCellView::_downloadButtonDidClick);
}

FileDetailCellView::~FileDetailCellView() = default;

QLabel* FileDetailCellView::creatorAvatarImageView() const { return ui_->creatorAvatarImageView; }
QLabel* FileDetailCellView::creatorNameLabel() const { return ui_->creatorNameLabel; }
QLabel* FileDetailCellView::dateLabel() const { return ui_->dateLabel; }
QLabel* FileDetailCellView::fileTypeImageView() const { return ui_->fileTypeImageView; }
QLabel* FileDetailCellView::fileTitleLabel() const { return ui_->fileTitleLabel; }
QWidget* FileDetailCellView::fileContentView() const { return ui_->fileContentView; }
QLabel* FileDetailCellView::descLabel() const { return ui_->descLabel; }
QLabel* FileDetailCellView::commentWordLabel() const { return ui_->_commentWordLabel; }
QLabel* FileDetailCellView::commentsNumLabel() const { return ui_->commentsNumLabel; }
BXKView* FileDetailCellView::bottomLineView() const { return ui_->_bottomLineView; }
QPushButton* FileDetailCellView::downloadButton() const { return ui_->downloadButton; }
BXKImageView* FileDetailCellView::preImageView() const { return _preImageView; }
FilePreviewView* FileDetailCellView::snippetView() const { return _snippetView; }
FilePreviewView* FileDetailCellView::documentView() const { return _documentView; }
BXKView* FileDetailCellView::fileView() const { return _fileView; }

// Can be called again for the same file, for instance with more comments: labels are set anew
// while an existing preview widget is reused. A null entity only clears the stored one, which
// turns the download click into a no-op; the labels keep their last texts.
void FileDetailCellView::layoutWithEntity(const std::shared_ptr<BXCEntity>& entity) {
  _entity = entity;
  if (!entity) return;
  const std::shared_ptr<BXCUser> creator = entity->creator();
  FileAvatar::loadInto(ui_->creatorAvatarImageView, creator);
  ui_->creatorNameLabel->setText(creator ? bxk::shownName(creator->displayName()) : QString());
  ui_->creatorNameLabel->setToolTip(creator ? bxk::shownNameTip(*creator) : QString());
  ui_->dateLabel->setText(
      bxk::longDateFormatter().stringFromDate(bxk::dateTimeFromSeconds(entity->createdAt())));
  ui_->fileTitleLabel->setText(bxk::shownName(entity->name()));
  // The extension is shown in capitals after the size, so "pdf" ends the line as "PDF".
  // layoutSnippet later replaces this text with its own.
  ui_->descLabel->setText(BXKUtils::fileLengthStringWithLength(entity->size()) + QLatin1Char(' ') +
                          bxk::toQString(entity->ext()).toUpper());
  const size_t comments = entity->comments().size();
  ui_->commentsNumLabel->setText(QString::number(comments));
  // spokenLine reads the labels, so this has to come after the name, date, title and description
  // are set.
  setAccessibleName(spokenLine());
  for (QWidget* widget :
       {static_cast<QWidget*>(ui_->_commentWordLabel), static_cast<QWidget*>(ui_->_bottomLineView),
        static_cast<QWidget*>(ui_->commentsNumLabel)})
    widget->setVisible(comments > 0);
  // All gets no preview. The default branch takes pictures and every type not named above it.
  switch (entity->type()) {
    case BXCEntityTypeAll:
      return;
    case BXCEntityTypeFile:
      layoutFile(*entity);
      return;
    case BXCEntityTypeDocument:
      layoutDocument(*entity);
      return;
    case BXCEntityTypeSnippet:
      layoutSnippet(*entity);
      return;
    default:
      layoutPicture(*entity);
  }
}

QString FileDetailCellView::spokenLine() const {
  QStringList spoken;
  // Reads the texts, not the visibility: layoutFile hides the title label, yet the file's name is
  // still spoken first.
  for (const QLabel* const label :
       {ui_->fileTitleLabel, ui_->descLabel, ui_->creatorNameLabel, ui_->dateLabel}) {
    if (!label->text().isEmpty()) spoken.append(label->text());
  }
  return spoken.join(QStringLiteral(", "));
}

void FileDetailCellView::_downloadButtonDidClick() {
  if (!_entity) return;
  // Stays empty for types other than picture and file, and then nothing is opened.
  std::string target;
  if (_entity->type() == BXCEntityTypePicture) {
    target = BXCImageURLWithPath(_entity->path(), _entity->ext());
  } else if (_entity->type() == BXCEntityTypeFile) {
    target = BXCEntityDownloadURLWithPath(_entity->path());
  }
  if (!target.empty()) openExternalUrl(address(target));
}

void FileDetailCellView::layoutFile(const BXCEntity& entity) {
  // The box built below shows its own icon and name, so the header's are hidden. This runs before
  // the early return and so applies on each layout.
  ui_->fileTypeImageView->hide();
  ui_->fileTitleLabel->hide();
  if (_fileView) return;
  auto box = std::make_unique<BXKView>(ui_->fileContentView);
  box->setGeometry(0, 0, 277, kFileBoxHeight);
  box->setStyleSheet(QStringLiteral("BXKView { border: 1px solid #DDE1E5; }"));
  // A style sheet border on a custom QWidget subclass may not be painted without this attribute.
  box->setAttribute(Qt::WA_StyledBackground);
  auto icon = std::make_unique<QLabel>(box.get());
  icon->setGeometry(0, 0, 60, kFileBoxHeight);
  // The type pictures are drawn large: shrunk to the box, not cut by it.
  icon->setPixmap(
      FileTypeImage::imageForFile(bxk::toQString(entity.ext()), bxk::toQString(entity.name()))
          .scaled(kFileIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  icon->setAlignment(Qt::AlignCenter);
  // The box is the icon's Qt parent and deletes it; the unique_ptr must let go here, or the icon
  // would be destroyed at the end of this method. The name label and the box itself are handed
  // over in the same way.
  icon.release();
  auto name = std::make_unique<BXKLabel>(box.get());
  bxk::setDecorative(*name);
  name->setGeometry(60, 0, 220, kFileBoxHeight);
  QFont font = name->font();
  font.setPixelSize(14);
  name->setFont(font);
  name->setText(bxk::shownName(entity.name()));
  name.release();
  box->show();
  _fileView = box.release();
  setContentHeight(kFileBoxHeight);
}

void FileDetailCellView::layoutDocument(const BXCEntity& entity) {
  ui_->downloadButton->hide();
  // The member is set before loadDocument is called, because pageDidLoad ignores a page that is
  // neither of the two stored views.
  if (!_documentView) _documentView = makePagePreview(QStringLiteral("ico_box_document"));
  const QString content = bxk::toQString(entity.content());
  // Laying out again with the same text keeps the loaded page instead of loading it once more. No
  // load is started then, so this path brings no new height report.
  if (content == _fileContent) return;
  _fileContent = content;
  _documentView->loadDocument(content);
}

void FileDetailCellView::layoutSnippet(const BXCEntity& entity) {
  ui_->downloadButton->hide();
  // Replaces the size and extension set by layoutWithEntity with size, snippet type and the
  // translated word for a code snippet.
  ui_->descLabel->setText(BXKUtils::fileLengthStringWithLength(entity.size()) +
                          QStringLiteral("  ") + bxk::toQString(entity.snippetType()) +
                          QStringLiteral("  ") + qtTrId("S_BOX_CODE_SNIPPET_WORD"));
  if (!_snippetView) _snippetView = makePagePreview(QStringLiteral("ico_box_snippet"));
  const QString content = bxk::toQString(entity.content());
  if (content == _fileContent) return;
  _fileContent = content;
  _snippetView->loadSnippet(content);
}

FilePreviewView* FileDetailCellView::makePagePreview(const QString& kindImage) {
  ui_->fileTypeImageView->setPixmap(BXKImage::named(kindImage));
  auto view = std::make_unique<FilePreviewView>(ui_->fileContentView);
  // The width is fixed, but the height is known only after loading, so the page starts at zero and
  // pageDidLoad gives it its real height.
  view->setGeometry(0, 0, FilePreviewView::kWidth, 0);
  // The lambda may hold the plain pointer because that view is also the sender: once it is
  // destroyed, the connection is gone and the lambda cannot run.
  connect(view.get(), &FilePreviewView::pageLoaded, this,
          [this, page = view.get()] { pageDidLoad(page); });
  view->show();
  return view.release();
}

void FileDetailCellView::layoutPicture(const BXCEntity& entity) {
  // The preview must exist before the lines below use it. Building it also starts the thumbnail
  // download, ahead of the one for the full picture.
  if (!_preImageView) buildPicturePreview(entity);
  if (bxk::isBlank(bxk::toQString(entity.path()))) return;
  const QUrl original = address(BXCImageURLWithPath(entity.path(), entity.ext()));
  // Set before the download is started, so the view has the cache path of the full picture whether
  // or not that download succeeds.
  _preImageView->setOriginalPath(
      BXKImageCache::sharedImageCache().cachePathForKey(original.toString()));
  const QPointer<BXKImageView> view = _preImageView;
  // The full picture replaces the thumbnail, and plays when it moves.
  BXKWebImageManager::sharedManager().downloadPictureWithURL(original, view->drawnSize(),
                                                             [view](const BXKWebImage& picture) {
                                                               // The view may have been deleted by the time the
                                                               // picture comes, and a null picture must not wipe
                                                               // out the thumbnail already shown.
                                                               if (view && !picture.image.isNull())
                                                                 view->setPicture(picture);
                                                             });
}

void FileDetailCellView::buildPicturePreview(const BXCEntity& entity) {
  ui_->fileTypeImageView->setPixmap(BXKImage::named(QStringLiteral("ico_box_image")));
  const QSizeF fitted = BXKUtils::imageSizeWithOriginSize(
      QSizeF(entity.thumbWidth(), entity.thumbHeight()), QSizeF(kPreviewWidth, kMaxPictureHeight));
  auto view = std::make_unique<BXKImageView>(ui_->fileContentView);
  // The view takes the full 280 width whatever the picture's shape; only the height follows the
  // fitted size. It is set before drawnSize is asked for, which should see the final geometry.
  view->setGeometry(0, 0, static_cast<int>(kPreviewWidth), qRound(fitted.height()));
  view->setAllowDrag(true);
  // The preview is drawn small; the file dragged out is the full picture.
  view->setDragsOriginal(true);
  view->show();
  _preImageView = view.release();
  setContentHeight(qRound(fitted.height()));
  const std::string thumb = BXCThumbURLWithThumb(entity.thumb(), fitted.width(), fitted.height());
  // A picture without a thumbnail name keeps its kind icon until the full one comes.
  if (thumb.empty()) return;
  const QUrl thumbAddress = address(thumb);
  _preImageView->setThumbPath(
      BXKImageCache::sharedImageCache().cachePathForKey(thumbAddress.toString()));
  const QPointer<BXKImageView> target = _preImageView;
  BXKWebImageManager::sharedManager().downloadImageWithURL(
      thumbAddress, target->drawnSize(), [target](const QImage& image) {
        // The two downloads can finish in either order. The thumbnail is used only while the view
        // is still empty, so a late one does not replace the full picture.
        if (target && target->image().isNull() && !image.isNull()) target->setImage(image);
      });
}

void FileDetailCellView::setContentHeight(int height) {
  // A fixed height sets both the minimum and the maximum, so a layout cannot stretch or squeeze
  // the preview area.
  ui_->fileContentView->setFixedHeight(height);
}

void FileDetailCellView::pageDidLoad(FilePreviewView* view) {
  if (view != _snippetView && view != _documentView) return;
  const double height = view->pageHeight();
  // Rounded up so that a fractional page does not lose its last row of pixels: 100.4 becomes 101.
  // The report below uses the unrounded height.
  view->setGeometry(view->x(), view->y(), view->width(), qCeil(height));
  setContentHeight(qCeil(height));
  // Only what the title needs beyond its first line counts, since the base height already includes
  // that one. A title measured at 34 adds 34 - 17 = 17, so a page of 100.4 reports 100.4 + 196 +
  // 17 = 313.4.
  const double titleExtra =
      bxk::heightWithWidth(ui_->fileTitleLabel->text(), kTitleWidth, kTitleFontSize) -
      kTitleLineHeight;
  // Called through a copy, so a receiver that replaces viewLayoutFinished during the call does not
  // destroy the function being run. An empty function is skipped.
  const auto report = viewLayoutFinished;
  if (report) report(height + kBaseHeight + titleExtra);
}
