#ifndef BRIXO_APP_KIT_VIEW_CONTROLLER_DRAWN_WINDOW_TITLE_H_
#define BRIXO_APP_KIT_VIEW_CONTROLLER_DRAWN_WINDOW_TITLE_H_

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QLabel;
class QWidget;

// Where no window manager draws a window's title and edge, the window draws
// them itself: its title in bold above its content, and a thin edge round
// it. The title follows the window's title.
class DrawnWindowTitle : public QObject {
  Q_OBJECT

 public:
  // Before `window` first shows; it keeps the title with itself.
  static void addTo(QWidget& window);
  // A title drawn as this draws it: `title` in bold, as plain text, silent
  // to assistive technology, which reads the window's own name.
  static std::unique_ptr<QLabel> makeLabel(const QString& title);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit DrawnWindowTitle(QWidget& window);
  void placeTitle();

  QWidget& window_;
  QPointer<QLabel> title_;
};

#endif  // BRIXO_APP_KIT_VIEW_CONTROLLER_DRAWN_WINDOW_TITLE_H_
