#ifndef BRIXO_APP_GALLERY_UPLOAD_FILE_GALLERY_H_
#define BRIXO_APP_GALLERY_UPLOAD_FILE_GALLERY_H_

#include <memory>

class ViewController;

// Upload sheets prepared with sample content, for the gallery.
class UploadFileGallery {
 public:
  // A screen capture, named as the chat view names one.
  static std::unique_ptr<ViewController> imageSheet();
  // A PDF dropped from a folder.
  static std::unique_ptr<ViewController> pdfSheet();
};

#endif  // BRIXO_APP_GALLERY_UPLOAD_FILE_GALLERY_H_
