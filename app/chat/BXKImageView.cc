/*
 * Shows one image at a time, fed by a direct setImage, by a movie's frameChanged signal or by a
 * timer stepping through animationImages_. These paths all end in setImage, which replaces image_
 * and repaints, so painting and the drag pixmap use whichever frame is current. A left press that
 * moves far enough prepares the drag data, on a worker if the full picture is wanted, and the drag
 * then runs only while the button is still down. A left double click opens a local file instead.
 */
#include "app/chat/BXKImageView.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>
#include <climits>

#include "app/kit/BXKMovingPicture.h"
#include "app/kit/BXKPictureDecoder.h"
#include "app/kit/BackgroundWork.h"
#include "cocoa/Utils/BXCRuntime.h"

namespace {

// The grey of the frame around a bezelled picture.
const QColor kBezelColor(0xB4, 0xB4, 0xB4);

// Files handed out by drags live here until the app quits (0700, removed at
// exit).
const QTemporaryDir& dragFolder() {
  // Made on the first call and shared afterwards. C++ guards the initialisation of a local static,
  // which matters because the GUI thread and a worker may both arrive here.
  static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/brixo-drag-XXXXXX"));
  return folder;
}

// A picture written as PNG into the drag folder; its path, or empty when it
// cannot be written. Runs on any thread.
QString writeDragFile(const QImage& image, const QString& name) {
  const QTemporaryDir& folder = dragFolder();
  if (image.isNull() || !folder.isValid()) return {};
  const QString path = folder.filePath(name);
  QSaveFile file(path);
  // QSaveFile puts the file under its final name only on commit, so a failed encoding leaves no
  // half-written PNG at that path.
  if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) return {};
  return path;
}

// The full picture decoded for a drag, and where its PNG lies.
struct DragFile {
  QImage image;
  QString path;
};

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
  // The old movie goes first, for a still picture too, or its next frame would overwrite the new
  // image.
  movie_.reset();
  setImage(picture.image);
  if (picture.isAnimated()) play(picture.animation, picture.image.size());
}

QSize BXKImageView::drawnSize() const { return size() * devicePixelRatioF(); }

void BXKImageView::play(const QByteArray& animation, QSize firstFrame) {
  // The decoding size is settled here, once per movie; after a later resize the frames are merely
  // scaled when painted.
  const QSize drawn = BXKPictureDecoder::fittedSize(firstFrame, drawnSize());
  movie_ = std::make_unique<BXKMovingPicture>(animation, drawn);
  connect(movie_.get(), &BXKMovingPicture::frameChanged, this, &BXKImageView::setImage);
  // A picture set while the view is hidden starts paused, and showEvent sets it going.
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
  // An empty list must stop here: the interval divides by its size and showNextFrame takes a
  // remainder by it. A second start while running does not jump back to the beginning.
  if (isAnimating_ || animationImages_.empty()) return;
  isAnimating_ = true;
  frameCounter_ = 0;
  // Three frames over 1.2 seconds give 400 ms each. A duration left at 0 gives a zero interval,
  // which fires on every turn of the event loop, so set the duration first.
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
  // The counter rises before it is used, so three frames show in the order 1, 2, 0. It returns to
  // 0 before INT_MAX, which keeps the addition from overflowing.
  frameCounter_ = frameCounter_ == INT_MAX - 1 ? 0 : frameCounter_ + 1;
  setImage(animationImages_[static_cast<size_t>(frameCounter_) % animationImages_.size()]);
}

bool BXKImageView::openPicture() const {
  return openLocalFile(originalPath_) || openLocalFile(thumbPath_);
}

QPixmap BXKImageView::dragPixmap() const {
  if (image_.isNull() || width() <= 0 || height() <= 0) return {};
  // A 200x100 image in a 50x50 view gives a 50x25 pixmap, without empty margins.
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
  // Emptiness is tested after this removal, so a name made up only of control characters gets the
  // default name as well.
  name.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
  return name.isEmpty() ? QStringLiteral("image.png") : name;
}

std::unique_ptr<QMimeData> BXKImageView::dragMimeData() const {
  auto data = std::make_unique<QMimeData>();
  data->setImageData(image_);
  const QString path = writeDragFile(image_, dropFileName(imageName_));
  // When the file cannot be written, the drag still offers the image itself.
  if (!path.isEmpty()) data->setUrls({QUrl::fromLocalFile(path)});
  return data;
}

void BXKImageView::prepareDragData(DragDataReady ready) const {
  if (!dragsOriginal_ || originalPath_.isEmpty()) {
    // Here `ready` runs before this method returns, while on the path below it runs later; callers
    // must cope with both.
    if (ready) ready(dragMimeData());
    return;
  }
  // The worker gets copies of the path and name and does not touch the view. This guarded pointer
  // tells the reply whether the view still exists.
  const QPointer<const BXKImageView> self(this);
  bxk::runInBackground<DragFile>(
      [source = originalPath_, name = dropFileName(imageName_)] {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) return DragFile();
        DragFile full{BXKWebImage::decode(file.readAll(), BXKPictureDecoder::kMaxPixels).image,
                      QString()};
        full.path = writeDragFile(full.image, name);
        return full;
      },
      [self, ready = std::move(ready)](DragFile full) {
        if (!self || !ready) return;
        // A null image means the file could not be opened or decoded. A decoded image with an
        // empty path means only the PNG failed, so the image goes out without a file address.
        if (full.image.isNull()) return ready(self->dragMimeData());
        auto data = std::make_unique<QMimeData>();
        data->setImageData(full.image);
        if (!full.path.isEmpty()) data->setUrls({QUrl::fromLocalFile(full.path)});
        ready(std::move(data));
      });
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
    // Centres the fitted picture: a 300x100 image in a 90x90 view is drawn 90x30, starting at (0,
    // 30).
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    painter.drawImage(
        QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted),
        image_);
  }
  if (grayBezel_) paintGrayBezel(painter);
}

void BXKImageView::paintGrayBezel(QPainter& painter) const {
  // The rounded clip from paintEvent would trim the frame's stroke at the corners.
  painter.setClipping(false);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(kBezelColor, 1));
  // Half a pixel inward puts the one pixel pen wholly inside the view; on the bare edge half its
  // width would be cut off.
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
  // Cleared before the drag starts, so further moves of the same press cannot begin a second one
  // while a worker is still decoding.
  pressed_ = false;
  startDrag();
}

void BXKImageView::startDrag() {
  if (image_.isNull()) return;
  const QPointer<BXKImageView> self(this);
  prepareDragData([self](std::unique_ptr<QMimeData> data) {
    // A full picture may come after the user has let go.
    if (self && (QGuiApplication::mouseButtons() & Qt::LeftButton)) {
      self->execDrag(std::move(data));
    }
  });
}

void BXKImageView::execDrag(std::unique_ptr<QMimeData> data) {
  auto* const drag = new QDrag(this);
  // QDrag takes ownership of the data, hence the release.
  drag->setMimeData(data.release());
  drag->setPixmap(dragPixmap());
  drag->exec(Qt::CopyAction);
  drag->deleteLater();
}
