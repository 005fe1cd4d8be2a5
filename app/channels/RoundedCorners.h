#ifndef BRIXO_APP_CHANNELS_ROUNDED_CORNERS_H_
#define BRIXO_APP_CHANNELS_ROUNDED_CORNERS_H_

#include <QObject>

class QWidget;

// Clips a widget to a rectangle with rounded corners, kept right as the
// widget is resized (a mask made once would clip a widget that grew later).
class RoundedCorners : public QObject {
  Q_OBJECT

 public:
  // Rounds `widget` from now on; a second call only changes the radius.
  static void apply(QWidget& widget, double radius);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  RoundedCorners(QWidget& widget, double radius);
  void updateMask() const;

  QWidget& widget_;
  double radius_;
};

#endif  // BRIXO_APP_CHANNELS_ROUNDED_CORNERS_H_
