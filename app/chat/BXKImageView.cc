#include "app/chat/BXKImageView.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>
#include <climits>

#include "app/kit/BXKMovingPicture.h"
#include "app/kit/BXKPictureDecoder.h"
#include "cocoa/Utils/BXCRuntime.h"

namespace {

// The grey of the frame around a bezelled picture.
const QColor kBezelColor(0xB4, 0xB4, 0xB4);

// Files handed out by drags live here until the app quits (0700, removed at
// exit).
const QTemporaryDir& dragFolder() {
  static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/brixo-drag-XXXXXX"));
  return folder;
}

bool openLocalFile(const QString& path) {
  return !path.isEmpty() && QFile::exists(path) &&
         QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace

BXKImageView::BXKImageView(QWidget* parent) : QWidget(parent) {
  connect(&timer_, &QTimer::timeout, this, &BXKImageView::showNextFrame);
}

BXKImageView::~BXKImageView() = default;

void BXKImageView::setImage(const QImage& image) {
  image_ = image;
  update();
}

void BXKImageView::setPicture(const BXKWebImage& picture) {
  movie_.reset();
  setImage(picture.image);
  if (picture.isAnimated()) play(picture.animation, picture.image.size());
}

QSize BXKImageView::drawnSize() const { return size() * devicePixelRatioF(); }

void BXKImageView::play(const QByteArray& animation, QSize firstFrame) {
  const QSize drawn = BXKPictureDecoder::fittedSize(firstFrame, drawnSize());
  movie_ = std::make_unique<BXKMovingPicture>(animation, drawn);
  connect(movie_.get(), &BXKMovingPicture::frameChanged, this, &BXKImageView::setImage);
  movie_->setPaused(!isVisible());
}

bool BXKImageView::isPlayingMovie() const { return movie_ && movie_->isRunning(); }

// A movie nobody sees would wake the app for nothing.
void BXKImageView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (movie_) movie_->setPaused(false);
}

void BXKImageView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (movie_) movie_->setPaused(true);
}

void BXKImageView::setScaling(Scaling scaling) {
  scaling_ = scaling;
  update();
}

void BXKImageView::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  update();
}

void BXKImageView::setGrayBezel(bool bezel) {
  grayBezel_ = bezel;
  update();
}

void BXKImageView::startAnimating() {
  if (isAnimating_ || animationImages_.empty()) return;
  isAnimating_ = true;
  frameCounter_ = 0;
  const double interval = animationDuration_ * 1000 / static_cast<double>(animationImages_.size());
  timer_.start(static_cast<int>(interval));
  showNextFrame();
}

void BXKImageView::stopAnimating() {
  isAnimating_ = false;
  timer_.stop();
  if (!animationImages_.empty()) setImage(animationImages_.back());
}

void BXKImageView::showNextFrame() {
  frameCounter_ = frameCounter_ == INT_MAX - 1 ? 0 : frameCounter_ + 1;
  setImage(animationImages_[static_cast<size_t>(frameCounter_) % animationImages_.size()]);
}

bool BXKImageView::openPicture() const {
  return openLocalFile(originalPath_) || openLocalFile(thumbPath_);
}

QPixmap BXKImageView::dragPixmap() const {
  if (image_.isNull() || width() <= 0 || height() <= 0) return {};
  const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
  QPixmap pixmap(fitted);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setOpacity(0.5);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(QPoint(), fitted), image_);
  return pixmap;
}

QString BXKImageView::dropFileName(const QString& imageName) {
  QString name = QString::fromStdString(BXCSafeBaseName(imageName.toStdString()));
  name.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
  return name.isEmpty() ? QStringLiteral("image.png") : name;
}

std::unique_ptr<QMimeData> BXKImageView::dragMimeData() const {
  auto data = std::make_unique<QMimeData>();
  data->setImageData(image_);
  const QTemporaryDir& folder = dragFolder();
  if (image_.isNull() || !folder.isValid()) return data;
  const QString path = folder.filePath(dropFileName(imageName_));
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && image_.save(&file, "PNG") && file.commit()) {
    data->setUrls({QUrl::fromLocalFile(path)});
  }
  return data;
}

void BXKImageView::paintEvent(QPaintEvent* /*event*/) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  if (cornerRadius_ > 0) {
    QPainterPath clip;
    clip.addRoundedRect(rect(), cornerRadius_, cornerRadius_);
    painter.setClipPath(clip);
  }
  if (scaling_ == Scaling::kFill) {
    painter.drawImage(rect(), image_);
  } else {
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    painter.drawImage(
        QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted),
        image_);
  }
  if (grayBezel_) paintGrayBezel(painter);
}

void BXKImageView::paintGrayBezel(QPainter& painter) const {
  painter.setClipping(false);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(kBezelColor, 1));
  const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.drawRoundedRect(edge, cornerRadius_, cornerRadius_);
}

void BXKImageView::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  pressPosition_ = event->position().toPoint();
}

void BXKImageView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) openPicture();
}

void BXKImageView::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_ || !allowDrag_ || !(event->buttons() & Qt::LeftButton)) return;
  if ((event->position().toPoint() - pressPosition_).manhattanLength() <
      QApplication::startDragDistance()) {
    return;
  }
  pressed_ = false;
  startDrag();
}

void BXKImageView::startDrag() {
  if (image_.isNull()) return;
  auto* const drag = new QDrag(this);
  drag->setMimeData(dragMimeData().release());
  drag->setPixmap(dragPixmap());
  drag->exec(Qt::CopyAction);
  drag->deleteLater();
}
