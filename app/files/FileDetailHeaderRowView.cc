#include "app/files/FileDetailHeaderRowView.h"

#include "app/files/FileDetailCellView.h"

FileDetailHeaderRowView::FileDetailHeaderRowView(FileDetailCellView& cell) : cell_(&cell) {
  // The row is what a list entered by the keyboard reads: it says the file.
  setAccessibleName(cell.spokenLine());
  cell.setParent(this);
  cell.setGeometry(rect());
  cell.show();
}

// The cell belongs to the screen: only a row still holding it lets it go.
FileDetailHeaderRowView::~FileDetailHeaderRowView() {
  if (cell_ && cell_->parent() == this) {
    cell_->hide();
    cell_->setParent(nullptr);
  }
}

void FileDetailHeaderRowView::resizeEvent(QResizeEvent* event) {
  BXKTableRowView::resizeEvent(event);
  if (cell_ && cell_->parent() == this) cell_->setGeometry(rect());
}
