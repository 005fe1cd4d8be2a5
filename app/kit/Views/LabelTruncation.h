#ifndef BRIXO_APP_KIT_VIEWS_LABEL_TRUNCATION_H_
#define BRIXO_APP_KIT_VIEWS_LABEL_TRUNCATION_H_

#include <QObject>
#include <QString>

class QLabel;

// A single-line label narrower than its text shows the text cut at its end
// with an ellipsis, as the platform's truncating labels do, instead of
// cutting it mid-glyph; and layouts may make it narrower than its text.
class LabelTruncation : public QObject {
  Q_OBJECT

 public:
  // Lives as long as the label.
  static void install(QLabel& label);
  // The text the label shows at its current width.
  static QString shownText(const QLabel& label);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit LabelTruncation(QLabel& label);
};

#endif  // BRIXO_APP_KIT_VIEWS_LABEL_TRUNCATION_H_
