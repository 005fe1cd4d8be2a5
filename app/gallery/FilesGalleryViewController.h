#ifndef BRIXO_APP_GALLERY_FILES_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_GALLERY_FILES_GALLERY_VIEW_CONTROLLER_H_

#include <memory>

#include "app/kit/ViewController/ViewController.h"

class GalleryDemoSession;

// Gallery pages of the files screens filled with made-up files of the demo
// team: the box of a public channel, and the detail of a picture, a PDF, a
// plain file, a document and a snippet.
class FilesGalleryViewController : public ViewController {
  Q_OBJECT

 public:
  enum class Page {
    Box,
    PictureDetail,
    FileDetail,
    PlainFileDetail,
    DocumentDetail,
    SnippetDetail
  };

  explicit FilesGalleryViewController(Page page);
  ~FilesGalleryViewController() override;

 protected:
  void setupUi(QWidget* root) override;

 private:
  void showBox(QWidget& root);
  void showDetail(QWidget& root);

  const Page page_;
  // Made first and gone last: the screens read the team's names from it.
  std::unique_ptr<GalleryDemoSession> session_;
  std::unique_ptr<ViewController> shown_;
};

#endif  // BRIXO_APP_GALLERY_FILES_GALLERY_VIEW_CONTROLLER_H_
