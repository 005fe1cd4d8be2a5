#ifndef BRIXO_APP_KIT_VIEWS_BXK_SPINNER_H_
#define BRIXO_APP_KIT_VIEWS_BXK_SPINNER_H_

#include <QTimer>
#include <QWidget>

// The indicator of a screen that waits: an arc turning round the middle of
// the view. It is hidden while it stands still.
class BXKSpinner : public QWidget {
  Q_OBJECT

 public:
  explicit BXKSpinner(QWidget* parent = nullptr);

  void startAnimation();
  void stopAnimation();
  // Starts or stops as needed; an animation under way keeps its pace.
  void setAnimating(bool animating);
  bool isAnimating() const { return timer_.isActive(); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void turn();

  QTimer timer_;
  int angle_ = 0;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_SPINNER_H_
