#ifndef BRIXO_APP_SHELL_FILES_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_SHELL_FILES_GALLERY_VIEW_CONTROLLER_H_

#include <memory>

#include "app/kit/ViewController/ViewController.h"

// Gallery pages of the files screens filled with made-up files: the box of
// a public channel, and the detail of a picture, a file, a document and a
// snippet. No session is needed.
class FilesGalleryViewController : public ViewController {
  Q_OBJECT

 public:
  enum class Page { Box, PictureDetail, FileDetail, DocumentDetail, SnippetDetail };

  explicit FilesGalleryViewController(Page page);
  ~FilesGalleryViewController() override;

 protected:
  void setupUi(QWidget* root) override;

 private:
  void showBox(QWidget& root);
  void showDetail(QWidget& root);

  const Page page_;
  std::unique_ptr<ViewController> shown_;
};

#endif  // BRIXO_APP_SHELL_FILES_GALLERY_VIEW_CONTROLLER_H_
