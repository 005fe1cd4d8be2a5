#ifndef BRIXO_APP_CAPTURE_SIMPLE_LABEL_VIEW_H_
#define BRIXO_APP_CAPTURE_SIMPLE_LABEL_VIEW_H_

#include <QString>
#include <QWidget>

// White bold text centred on a dark rounded plate: the capture's size tip.
class SimpleLabelView : public QWidget {
  Q_OBJECT

 public:
  explicit SimpleLabelView(QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  void setText(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

#endif  // BRIXO_APP_CAPTURE_SIMPLE_LABEL_VIEW_H_
