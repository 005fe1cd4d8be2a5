#ifndef BRIXO_APP_CAPTURE_IMAGE_BUTTON_H_
#define BRIXO_APP_CAPTURE_IMAGE_BUTTON_H_

#include <QLabel>
#include <QPixmap>
#include <functional>

// A picture that acts at once on the press, not on the release; the press
// goes no further.
class ImageButton : public QLabel {
  Q_OBJECT

 public:
  using Action = std::function<void(ImageButton& sender)>;

  explicit ImageButton(QWidget* parent = nullptr);

  const QPixmap& image() const { return image_; }
  void setImage(const QPixmap& image);

  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  void setAction(Action action) { action_ = std::move(action); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QPixmap image_;
  int tag_ = 0;
  Action action_;
};

#endif  // BRIXO_APP_CAPTURE_IMAGE_BUTTON_H_
