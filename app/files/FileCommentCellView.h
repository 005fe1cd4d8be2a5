#ifndef BRIXO_APP_FILES_FILE_COMMENT_CELL_VIEW_H_
#define BRIXO_APP_FILES_FILE_COMMENT_CELL_VIEW_H_

#include <memory>

#include "app/kit/Views/BXKTableRowView.h"

namespace Ui {
class file_comment_cell;
}

class BXCComment;
class QLabel;

// One comment under a file's detail: its writer's avatar and name, the time
// and the text, all plain.
class FileCommentCellView : public BXKTableRowView {
  Q_OBJECT

 public:
  explicit FileCommentCellView(QWidget* parent = nullptr);
  ~FileCommentCellView() override;

  // An uncached writer leaves the name blank and the avatar empty.
  void setComment(const BXCComment& comment);

  QLabel* avatarImageView() const;
  QLabel* creatorLabel() const;
  QLabel* dateLabel() const;
  QLabel* contentLabel() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<Ui::file_comment_cell> ui_;
};

#endif  // BRIXO_APP_FILES_FILE_COMMENT_CELL_VIEW_H_
