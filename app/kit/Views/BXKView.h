#ifndef BRIXO_APP_KIT_VIEWS_BXK_VIEW_H_
#define BRIXO_APP_KIT_VIEWS_BXK_VIEW_H_

#include <QColor>
#include <QWidget>
#include <optional>

// The kit's plain view: filled with its background colour when it has one,
// transparent otherwise, and a press on its own area goes no further (its
// child controls still get theirs).
class BXKView : public QWidget {
  Q_OBJECT

 public:
  explicit BXKView(QWidget* parent = nullptr);

  const std::optional<QColor>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const std::optional<QColor>& color);
  double cornerRadius() const { return cornerRadius_; }
  // Rounds the background's corners; children are not clipped.
  void setCornerRadius(double radius);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::optional<QColor> backgroundColor_;
  double cornerRadius_ = 0;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_VIEW_H_
