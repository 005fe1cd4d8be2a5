#ifndef BRIXO_APP_CHAT_BXK_IMAGE_VIEW_H_
#define BRIXO_APP_CHAT_BXK_IMAGE_VIEW_H_

#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/kit/BXKWebImage.h"

class BXKMovingPicture;
class QPainter;

// A picture with the cache paths of its thumbnail and full picture: a double
// click opens it, a drag hands it out as a PNG file (the picture as drawn, or
// the full picture), and it can step through animation frames.
class BXKImageView : public QWidget {
  Q_OBJECT

 public:
  enum class Scaling { kFit, kFill };

  explicit BXKImageView(QWidget* parent = nullptr);
  ~BXKImageView() override;

  const QImage& image() const { return image_; }
  void setImage(const QImage& image);
  // Plays a loaded picture that moves, its frames decoded on a worker at the
  // view's size; a still one just shows.
  void setPicture(const BXKWebImage& picture);
  bool hasMovie() const { return movie_ != nullptr; }
  // The view's size in device pixels: what its pictures are decoded at.
  QSize drawnSize() const;
  // Whether a movie is playing (it rests while the view is hidden).
  bool isPlayingMovie() const;
  // The file name a drag-out gets.
  const QString& imageName() const { return imageName_; }
  void setImageName(const QString& name) { imageName_ = name; }

  const QString& thumbPath() const { return thumbPath_; }
  void setThumbPath(const QString& path) { thumbPath_ = path; }
  const QString& originalPath() const { return originalPath_; }
  void setOriginalPath(const QString& path) { originalPath_ = path; }
  bool allowDrag() const { return allowDrag_; }
  void setAllowDrag(bool allow) { allowDrag_ = allow; }
  // A drag hands out the full picture at originalPath, decoded on a worker
  // when the drag starts, in place of the picture as drawn.
  void setDragsOriginal(bool original) { dragsOriginal_ = original; }
  void setScaling(Scaling scaling);
  void setCornerRadius(double radius);
  bool grayBezel() const { return grayBezel_; }
  // A thin grey frame drawn over the picture's edge, following the corners.
  void setGrayBezel(bool bezel);

  const std::vector<QImage>& animationImages() const { return animationImages_; }
  void setAnimationImages(std::vector<QImage> images) { animationImages_ = std::move(images); }
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
  bool isAnimating() const { return isAnimating_; }
  // Shows the second frame at once, then the next every duration ÷ frames.
  void startAnimating();
  // Leaves the last frame showing.
  void stopAnimating();

  // The file at originalPath, else at thumbPath; false when neither opens.
  bool openPicture() const;
  // The image at half opacity, scaled to fit the view.
  QPixmap dragPixmap() const;
  // A PNG copy in a private folder as a file address, plus the image.
  std::unique_ptr<QMimeData> dragMimeData() const;
  using DragDataReady = std::function<void(std::unique_ptr<QMimeData> data)>;
  // What a drag hands out, given to `ready` on the GUI thread unless the
  // view is gone first: dragMimeData(), or with setDragsOriginal the same of
  // the full picture, read from disk and decoded on a worker (the picture as
  // drawn when it cannot be read).
  void prepareDragData(DragDataReady ready) const;
  // The drag-out file name made safe: a base name without control characters.
  static QString dropFileName(const QString& imageName);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void showNextFrame();
  void play(const QByteArray& animation, QSize firstFrame);
  void paintGrayBezel(QPainter& painter) const;
  void startDrag();
  void execDrag(std::unique_ptr<QMimeData> data);

  QImage image_;
  QString imageName_;
  QString thumbPath_;
  QString originalPath_;
  bool allowDrag_ = false;
  bool dragsOriginal_ = false;
  Scaling scaling_ = Scaling::kFit;
  double cornerRadius_ = 0;
  bool grayBezel_ = false;
  std::vector<QImage> animationImages_;
  double animationDuration_ = 0;
  bool isAnimating_ = false;
  int frameCounter_ = 0;
  QTimer timer_;
  std::unique_ptr<BXKMovingPicture> movie_;
  QPoint pressPosition_;
  bool pressed_ = false;
};

#endif  // BRIXO_APP_CHAT_BXK_IMAGE_VIEW_H_
