#ifndef BRIXO_APP_FILES_FILE_DETAIL_CELL_VIEW_H_
#define BRIXO_APP_FILES_FILE_DETAIL_CELL_VIEW_H_

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "app/kit/Views/BXKTableRowView.h"

namespace Ui {
class file_detail_cell;
}

class BXCEntity;
class BXKImageView;
class BXKView;
class FilePreviewView;
class QLabel;
class QPushButton;

// The header row of a file's detail: creator, date, title, description,
// comment count and a preview by kind. Previews are built once and kept;
// a page preview reports the header's new height once it has loaded.
class FileDetailCellView : public BXKTableRowView {
  Q_OBJECT

 public:
  explicit FileDetailCellView(QWidget* parent = nullptr);
  ~FileDetailCellView() override;

  // Receives the header's height after a page preview has loaded.
  std::function<void(double height)> viewLayoutFinished = [](double) {};

  // layoutWithEntity:
  void layoutWithEntity(const std::shared_ptr<BXCEntity>& entity);
  void _downloadButtonDidClick();
  // What a screen reader says of the file: its name, size and kind, maker
  // and date.
  QString spokenLine() const;

  QLabel* creatorAvatarImageView() const;
  QLabel* creatorNameLabel() const;
  QLabel* dateLabel() const;
  QLabel* fileTypeImageView() const;
  QLabel* fileTitleLabel() const;
  QWidget* fileContentView() const;
  QLabel* descLabel() const;
  QLabel* commentWordLabel() const;
  QLabel* commentsNumLabel() const;
  BXKView* bottomLineView() const;
  QPushButton* downloadButton() const;
  BXKImageView* preImageView() const;
  FilePreviewView* snippetView() const;
  FilePreviewView* documentView() const;
  BXKView* fileView() const;

 private:
  void layoutFile(const BXCEntity& entity);
  void layoutDocument(const BXCEntity& entity);
  void layoutSnippet(const BXCEntity& entity);
  void layoutPicture(const BXCEntity& entity);
  void buildPicturePreview(const BXCEntity& entity);
  FilePreviewView* makePagePreview(const QString& kindImage);
  void setContentHeight(int height);
  void pageDidLoad(FilePreviewView* view);

  std::unique_ptr<Ui::file_detail_cell> ui_;
  QString _fileContent;
  std::shared_ptr<BXCEntity> _entity;
  QPointer<BXKImageView> _preImageView;
  QPointer<FilePreviewView> _snippetView;
  QPointer<FilePreviewView> _documentView;
  QPointer<BXKView> _fileView;
};

#endif  // BRIXO_APP_FILES_FILE_DETAIL_CELL_VIEW_H_
