#ifndef BRIXO_APP_CHAT_BXK_IMAGE_VIEW_H_
#define BRIXO_APP_CHAT_BXK_IMAGE_VIEW_H_

#include <QImage>
#include <QString>
#include <QWidget>

// A picture scaled to fit the view, keeping its aspect, with the cache
// paths of its thumbnail and full picture.
class BXKImageView : public QWidget {
  Q_OBJECT

 public:
  explicit BXKImageView(QWidget* parent = nullptr);

  const QImage& image() const { return image_; }
  void setImage(const QImage& image);

  const QString& thumbPath() const { return thumbPath_; }
  void setThumbPath(const QString& path) { thumbPath_ = path; }
  const QString& originalPath() const { return originalPath_; }
  void setOriginalPath(const QString& path) { originalPath_ = path; }
  bool allowDrag() const { return allowDrag_; }
  void setAllowDrag(bool allow) { allowDrag_ = allow; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  QString thumbPath_;
  QString originalPath_;
  bool allowDrag_ = false;
};

#endif  // BRIXO_APP_CHAT_BXK_IMAGE_VIEW_H_
