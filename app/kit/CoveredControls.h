#ifndef BRIXO_APP_KIT_COVERED_CONTROLS_H_
#define BRIXO_APP_KIT_COVERED_CONTROLS_H_

#include <QObject>
#include <QPointer>
#include <QRect>
#include <utility>
#include <vector>

class QWidget;

// While `cover` (a panel over part of its window) shows, the controls of
// that window it hides but for a part of no use (less than half a control
// each way; for a list, less than a third of its width or no whole row), and
// those shown there later, leave the keyboard's reach: neither Tab nor a click reaches them and
// assistive technology reads them as not focusable. They come back while it hides, and for good as
// it goes or `release` is called. Lives as `cover`'s child.
class CoveredControls : public QObject {
  Q_OBJECT

 public:
  explicit CoveredControls(QWidget& cover);
  ~CoveredControls() override;
  CoveredControls(const CoveredControls&) = delete;
  CoveredControls& operator=(const CoveredControls&) = delete;

  // Works out again what the cover hides, after it or the window changed.
  void update();
  // Gives every control taken back its keyboard, for good.
  void release();

  // Whether `control`, outside `cover` and drawn under it, shows no useful
  // part beside `cover`.
  static bool covers(const QWidget& cover, const QWidget& control);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void take(QWidget& control);
  void giveBack();
  // A control made or shown under the cover after it came, reached by Tab:
  // it is taken too, and the keyboard moves on past it.
  void passOver(QWidget* now, QWidget* old);

  QWidget& cover_;
  std::vector<std::pair<QPointer<QWidget>, Qt::FocusPolicy>> taken_;
  bool active_ = true;
  QMetaObject::Connection focusWatch_;
};

#endif  // BRIXO_APP_KIT_COVERED_CONTROLS_H_
