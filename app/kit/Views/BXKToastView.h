#ifndef BRIXO_APP_KIT_VIEWS_BXK_TOAST_VIEW_H_
#define BRIXO_APP_KIT_VIEWS_BXK_TOAST_VIEW_H_

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <optional>

class BXKLabel;
class QGraphicsOpacityEffect;
class QPropertyAnimation;

// Where a toast stands in its host, by number.
enum class BXKToastViewPosition : int {
  top = 0,
  center = 1,
  bottom = 2,
};

// A 300 x 35 rounded message box over a host widget: it fades in, stays a
// while and fades out. It has no buttons and takes no input.
class BXKToastView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 35;
  static constexpr double kDefaultDelaySeconds = 2.5;

  explicit BXKToastView(QWidget* parent = nullptr);
  explicit BXKToastView(const QString& messageText, QWidget* parent = nullptr);

  // The toast's frame in a host of `hostSize` whose y grows upwards from its
  // bottom edge: x centres it, y is H - 35 at the top, (H - 35) / 2 in the
  // middle and 0 at the bottom.
  static QRectF toastFrameCocoa(const QSizeF& hostSize, BXKToastViewPosition position);

  // A new toast with `text` in `host`: it fades in whatever `animated` says
  // and hides itself after `delaySeconds`, fading when `animated`.
  static QPointer<BXKToastView> showToast(
      const QString& text, QWidget& host,
      BXKToastViewPosition position = BXKToastViewPosition::center, bool animated = true,
      double delaySeconds = kDefaultDelaySeconds);

  const QString& messageText() const { return messageText_; }
  void setMessageText(const QString& text);
  const QColor& messageTextColor() const { return messageTextColor_; }
  void setMessageTextColor(const QColor& color);
  // Clear until set, while the accent colour fills the toast.
  QColor backgroundColor() const;
  void setBackgroundColor(const QColor& color);

  // Places the toast in `host` and shows it; the caller hides it later.
  void showInView(QWidget& host, BXKToastViewPosition position, bool animated);
  void hideWithAnimated(bool animated);
  // The request cannot be withdrawn; it does nothing once the toast is gone.
  void hideAfterDelay(double delaySeconds, bool animated);

  double opacity() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeInHost();
  void hideUsingAnimation(bool animated);
  // Fades to `opacity`; a fade to 0 ends by removing the toast.
  void fadeTo(double opacity);
  void remove();

  QString messageText_;
  QColor messageTextColor_;
  std::optional<QColor> backgroundColor_;
  BXKLabel* label_ = nullptr;
  QGraphicsOpacityEffect* opacityEffect_ = nullptr;
  QPointer<QPropertyAnimation> fade_;
  BXKToastViewPosition position_ = BXKToastViewPosition::center;
  bool removed_ = false;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_TOAST_VIEW_H_
