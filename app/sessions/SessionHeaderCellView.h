#ifndef BRIXO_APP_SESSIONS_SESSION_HEADER_CELL_VIEW_H_
#define BRIXO_APP_SESSIONS_SESSION_HEADER_CELL_VIEW_H_

#include <QLabel>
#include <QPointer>

#include "app/kit/Views/BXKTableRowView.h"

// A section title row. Its title and split line take the list's colours at
// every paint, whatever the prototype set.
class SessionHeaderCellView : public BXKTableRowView {
  Q_OBJECT

 public:
  explicit SessionHeaderCellView(QWidget* parent = nullptr);

  QLabel* titleLabel() const { return titleLabel_; }
  void setTitleLabel(QLabel* label) { titleLabel_ = label; }
  QWidget* splitLineView() const { return splitLineView_; }
  void setSplitLineView(QWidget* view) { splitLineView_ = view; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<QLabel> titleLabel_;
  QPointer<QWidget> splitLineView_;
};

#endif  // BRIXO_APP_SESSIONS_SESSION_HEADER_CELL_VIEW_H_
