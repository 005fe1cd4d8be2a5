#ifndef BRIXO_APP_KIT_VIEWS_BXK_TEXT_VIEW_DELEGATE_H_
#define BRIXO_APP_KIT_VIEWS_BXK_TEXT_VIEW_DELEGATE_H_

class BXKTextView;
class QImage;
class QUrl;

// Where the chat input hands files and images instead of inserting them.
// Whether an address names a file, a folder or anything else is the
// receiver's decision.
class BXKTextViewDelegate {
 public:
  virtual ~BXKTextViewDelegate() = default;

  virtual void didDragInFile(BXKTextView& textView, const QUrl& url) = 0;
  virtual void didPasteFile(BXKTextView& textView, const QUrl& url) = 0;
  virtual void didPasteImage(BXKTextView& textView, const QImage& image) = 0;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_TEXT_VIEW_DELEGATE_H_
