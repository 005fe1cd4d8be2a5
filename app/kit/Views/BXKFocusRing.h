#ifndef BRIXO_APP_KIT_VIEWS_BXK_FOCUS_RING_H_
#define BRIXO_APP_KIT_VIEWS_BXK_FOCUS_RING_H_

#include <QWidget>

class QPainter;

// The keyboard's mark on a painted control: a frame in the palette's
// highlight colour. As a widget it lies over its parent or a part of it (a
// flat button, a list row), lets the pointer through and is no part of the
// accessibility tree.
class BXKFocusRing : public QWidget {
  Q_OBJECT

 public:
  explicit BXKFocusRing(QWidget* parent);

  // Lies over `control` and keeps its size as the control's changes (a
  // button whose title grows, a row the layout stretches).
  void frame(QWidget& control);

  // Frames `rect` of a widget painting itself.
  static void paint(QPainter& painter, const QRect& rect, const QPalette& palette);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_FOCUS_RING_H_
