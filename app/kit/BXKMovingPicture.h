#ifndef BRIXO_APP_KIT_BXK_MOVING_PICTURE_H_
#define BRIXO_APP_KIT_BXK_MOVING_PICTURE_H_

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QTimer>
#include <memory>

// Plays the frames of a moving picture (GIF and the like) as many times as
// its loop count asks: a worker reads them one by one at the size they are
// drawn and hands each to the GUI thread when its time comes; the GUI thread
// never decodes.
class BXKMovingPicture : public QObject {
  Q_OBJECT

 public:
  BXKMovingPicture(QByteArray data, QSize drawn, QObject* parent = nullptr);
  ~BXKMovingPicture() override;

  // Starts or resumes; a paused picture asks for no frame, nor does one
  // that has played out.
  void setPaused(bool paused);
  bool isRunning() const { return running_; }

 signals:
  void frameChanged(const QImage& frame);

 private:
  struct Source;
  void decodeNext();
  void arrived(const QImage& frame, int delay);

  std::shared_ptr<Source> source_;
  QTimer nextFrame_;
  bool running_ = false;
  bool decoding_ = false;
  bool finished_ = false;
  // A frame that came while paused, shown on resuming.
  bool due_ = false;
};

#endif  // BRIXO_APP_KIT_BXK_MOVING_PICTURE_H_
