/*
 * Declares a small toolbar widget that reports clicks by tag through one replaceable callback. Its
 * constants fix both the bar's size and the tags that the callback receives, and the accessors
 * lend out the buttons.
 */
#ifndef BRIXO_APP_CAPTURE_TOOL_CONTAINER_H_
#define BRIXO_APP_CAPTURE_TOOL_CONTAINER_H_

#include <QWidget>
#include <functional>

class ImageButton;

// The bar under a capture's selection: rectangle, ellipse, arrow, cancel, OK.
class ToolContainer : public QWidget {
  Q_OBJECT

 public:
  // Button tags.
  static constexpr int kCancelTag = 0;
  static constexpr int kOKTag = 1;
  // Drawing tools start here: onToolClick tests for tags from this value up, so a button that
  // draws nothing needs a lower tag.
  static constexpr int kRectTag = 2;
  static constexpr int kEllipseTag = 3;
  static constexpr int kArrowTag = 4;
  static constexpr int kWidth = 188;
  static constexpr int kHeight = 26;

  using ToolClick = std::function<void(int tag)>;

  explicit ToolContainer(QWidget* parent = nullptr);

  // Replaces the earlier callback; with an empty one, clicks still change the images but are not
  // reported.
  void setToolClick(ToolClick toolClick) { toolClick_ = std::move(toolClick); }

  ImageButton* rectButton() const { return rectButton_; }
  ImageButton* ellipseButton() const { return ellipseButton_; }
  ImageButton* arrowButton() const { return arrowButton_; }
  ImageButton* cancelButton() const { return cancelButton_; }
  ImageButton* okButton() const { return okButton_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Swallowed, so a press between the buttons never reaches the panel.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  ImageButton* addButton(const QString& image, int tag, int x);
  void onToolClick(ImageButton& button);

  ToolClick toolClick_;
  // Children of this widget, deleted by Qt along with it.
  ImageButton* rectButton_;
  ImageButton* ellipseButton_;
  ImageButton* arrowButton_;
  ImageButton* cancelButton_;
  ImageButton* okButton_;
};

#endif  // BRIXO_APP_CAPTURE_TOOL_CONTAINER_H_
