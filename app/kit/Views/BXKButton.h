#ifndef BRIXO_APP_KIT_VIEWS_BXK_BUTTON_H_
#define BRIXO_APP_KIT_VIEWS_BXK_BUTTON_H_

#include <QAbstractButton>
#include <QPixmap>
#include <cstdint>
#include <functional>

// The image states of a kit button, as bits that combine.
using BXKControlState = uint32_t;
inline constexpr BXKControlState BXKControlStateNormal = 1;
inline constexpr BXKControlState BXKControlStateHighlighted = 2;
inline constexpr BXKControlState BXKControlStateDisabled = 4;
inline constexpr BXKControlState BXKControlStateSelected = 8;
inline constexpr BXKControlState BXKControlStateHovered = 16;

// The app's borderless image button. It paints the image it shows and swaps
// it as the pointer enters, leaves, presses and releases it; `selected` pins
// the selected image. Disabling it leaves the shown image as it is. Its
// tooltip names it; with the keyboard's focus it shows a frame.
class BXKButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit BXKButton(QWidget* parent = nullptr);

  const QPixmap& image() const { return image_; }
  // Shows `image`; the first image the button ever shows becomes its normal one.
  void setImage(const QPixmap& image);
  // Stores `image` for every state bit set in `state` (unknown bits are
  // ignored); a normal image is shown at once.
  void setImage(const QPixmap& image, BXKControlState state);

  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  // A button with an on and an off state, `selected`: assistive technology
  // reads it as checkable, checked while selected. A click changes neither:
  // whoever hears it sets the state, once it holds.
  void setToggle(bool toggle);

  // The one action run on a click; a later call replaces it.
  void addTarget(std::function<void()> action);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void nextCheckState() override {}

 private:
  void highlight();

  QPixmap image_;
  QPixmap normalImage_;
  QPixmap alternateImage_;
  // Kept for callers; no state shows it.
  QPixmap disabledImage_;
  QPixmap selectedImage_;
  QPixmap hoveredImage_;
  bool selected_ = false;
  std::function<void()> action_;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_BUTTON_H_
