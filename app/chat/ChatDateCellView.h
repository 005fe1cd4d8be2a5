#ifndef BRIXO_APP_CHAT_CHAT_DATE_CELL_VIEW_H_
#define BRIXO_APP_CHAT_CHAT_DATE_CELL_VIEW_H_

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "app/kit/Views/BXKTableRowView.h"

// A day header of the message table: the day in the medium date style
// over a split line.
class ChatDateCellView : public BXKTableRowView {
  Q_OBJECT

 public:
  explicit ChatDateCellView(QWidget* parent = nullptr);

  QLabel* dateLabel() const { return dateLabel_; }
  void setDateLabel(QLabel* label) { dateLabel_ = label; }
  QWidget* splitLine() const { return splitLine_; }
  void setSplitLine(QWidget* view) { splitLine_ = view; }

  double date() const { return date_; }
  // Seconds since 1970.
  void setDate(double date);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeLabels();

  QPointer<QLabel> dateLabel_;
  QPointer<QWidget> splitLine_;
  double date_ = 0;
};

#endif  // BRIXO_APP_CHAT_CHAT_DATE_CELL_VIEW_H_
