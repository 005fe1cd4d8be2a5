#ifndef BRIXO_APP_CAPTURE_SNIP_WINDOW_H_
#define BRIXO_APP_CAPTURE_SNIP_WINDOW_H_

#include <QImage>
#include <QPointer>
#include <QWidget>

class MouseEventProtocol;

// A borderless panel over one whole screen, above every other window and
// outside the window manager's care (on Wayland: full screen on its screen). It passes its mouse
// input on to its delegate; Escape ends the capture.
class SnipWindow : public QWidget {
  Q_OBJECT

 public:
  explicit SnipWindow(const QRect& contentRect);

  // `owner` guards the delegate's lifetime; the panel never owns it.
  void setMouseDelegate(MouseEventProtocol* delegate, QObject* owner);

  // Fills the panel, stretched to its size.
  void setBackgroundImage(const QImage& image);

  // Shows the panel and takes the keyboard, which an override-redirect
  // window never gets by focus.
  void showAndMakeKey();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  MouseEventProtocol* delegate() const;

  QImage background_;
  MouseEventProtocol* mouseDelegate_ = nullptr;
  QPointer<QObject> mouseDelegateOwner_;
};

#endif  // BRIXO_APP_CAPTURE_SNIP_WINDOW_H_
