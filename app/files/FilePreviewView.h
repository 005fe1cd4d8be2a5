#ifndef BRIXO_APP_FILES_FILE_PREVIEW_VIEW_H_
#define BRIXO_APP_FILES_FILE_PREVIEW_VIEW_H_

#include <QImage>
#include <QPoint>
#include <QString>
#include <QTextBrowser>
#include <QUrl>
#include <QVariant>
#include <optional>

// The page of a document or code snippet inside the file detail header:
// 280 wide, no scroll bars, links through the app's URL opener, asking
// first about one whose text shows another host. It reads
// nothing from disk or the bundle; pictures come only from the web.
class FilePreviewView : public QTextBrowser {
  Q_OBJECT

 public:
  static constexpr int kWidth = 280;
  static constexpr int kMaxPictureWidth = 260;

  explicit FilePreviewView(QWidget* parent = nullptr);

  // A document's content is formatted text (markup and pictures).
  void loadDocument(const QString& content);
  // A snippet's content is never read as markup: it is shown as it stands,
  // coloured by its syntax.
  void loadSnippet(const QString& content);

  // The page's height at the preview width, plus room below it.
  double pageHeight();

  // Local files, bundle resources and addresses relative to nothing stay
  // out; a web picture comes from the image loader, at most 260 wide.
  QVariant loadResource(int type, const QUrl& name) override;

 signals:
  // After each load, and again when a late picture changed the page; always
  // on a later turn of the event loop.
  void pageLoaded();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void openLink(const QUrl& url) const;
  std::optional<QString> linkText(const QUrl& url) const;
  std::optional<QString> anchorTextAround(int position, const QUrl& url) const;
  void announceLoaded();
  void pictureArrived(const QUrl& url, const QImage& image);

  // Where the mouse button went up, while the release is handled.
  std::optional<QPoint> releasedAt_;
};

#endif  // BRIXO_APP_FILES_FILE_PREVIEW_VIEW_H_
