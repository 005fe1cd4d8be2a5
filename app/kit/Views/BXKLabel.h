#ifndef BRIXO_APP_KIT_VIEWS_BXK_LABEL_H_
#define BRIXO_APP_KIT_VIEWS_BXK_LABEL_H_

#include <QLabel>
#include <QRectF>

// The app's text label: plain text, no frame, not selectable, the text
// drawn vertically centred whatever vertical alignment it is given.
class BXKLabel : public QLabel {
  Q_OBJECT

 public:
  explicit BXKLabel(QWidget* parent = nullptr);

  // Where text `textHeight` high is drawn: `platformRect` moved to the
  // vertical middle of `bounds` (above it when the text is taller).
  static QRectF titleRect(const QRectF& bounds, const QRectF& platformRect, double textHeight);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int textFlags() const;
  double textHeight(const QRectF& bounds) const;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_LABEL_H_
