#ifndef BRIXO_APP_FILES_FILE_DETAIL_HEADER_ROW_VIEW_H_
#define BRIXO_APP_FILES_FILE_DETAIL_HEADER_ROW_VIEW_H_

#include <QPointer>

#include "app/kit/Views/BXKTableRowView.h"

class FileDetailCellView;

// The table's row 0 of a file's detail: it shows the screen's one header
// cell and hands it back, undeleted, when the table drops the row.
class FileDetailHeaderRowView : public BXKTableRowView {
  Q_OBJECT

 public:
  explicit FileDetailHeaderRowView(FileDetailCellView& cell);
  ~FileDetailHeaderRowView() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<FileDetailCellView> cell_;
};

#endif  // BRIXO_APP_FILES_FILE_DETAIL_HEADER_ROW_VIEW_H_
