/*
 * Declares a table row for one file, whose labels and buttons are reached through accessors so
 * that its maker can fill them. The row knows nothing of the file itself: clicks leave through the
 * two public closures.
 */
#ifndef BRIXO_APP_FILES_BOX_DEFAULT_CELL_VIEW_H_
#define BRIXO_APP_FILES_BOX_DEFAULT_CELL_VIEW_H_

#include <functional>
#include <memory>

#include "app/kit/Views/BXKTableRowView.h"

namespace Ui {
class box_default_cell;
}

class QAbstractButton;
class QLabel;

// One file of the files box: kind icon or thumbnail, uploader, date and
// name. Hovering shows its more and comment buttons.
class BoxDefaultCellView : public BXKTableRowView {
  Q_OBJECT

 public:
  explicit BoxDefaultCellView(QWidget* parent = nullptr);
  // Defined in the source file, where the Ui type is complete, as the unique_ptr needs to delete
  // it.
  ~BoxDefaultCellView() override;

  std::function<void()> commentButtonClickClosure = [] {};
  // Empty until set; the click handler tests it before calling.
  std::function<void(QAbstractButton* button)> moreButtonClickClosure;

  QLabel* previewImageView() const;
  QLabel* usernameLabel() const;
  QLabel* dateLabel() const;
  QLabel* titleLabel() const;
  QAbstractButton* moreButton() const;
  QAbstractButton* shareButton() const;
  QAbstractButton* commentButton() const;
  bool isHovered() const { return hovered_; }

  void _commentButtonDidClick();
  void _moreButtonDidClick();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setHovered(bool hovered);

  std::unique_ptr<Ui::box_default_cell> ui_;
  // Written by setHovered() together with the visible change, so isHovered() matches the look.
  bool hovered_ = false;
};

#endif  // BRIXO_APP_FILES_BOX_DEFAULT_CELL_VIEW_H_
