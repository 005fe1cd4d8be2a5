#ifndef BRIXO_APP_KIT_VIEWS_BXK_TABLE_ROW_VIEW_H_
#define BRIXO_APP_KIT_VIEWS_BXK_TABLE_ROW_VIEW_H_

#include <QWidget>

// A whole row of a BXKTableView. The table paints no highlight of its own:
// a row shows its selection in setSelected. The current row is the one the
// keyboard is on while the table has the focus.
class BXKTableRowView : public QWidget {
  Q_OBJECT

 public:
  explicit BXKTableRowView(QWidget* parent = nullptr);

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isCurrent() const { return current_; }
  virtual void setCurrent(bool current);

 private:
  bool selected_ = false;
  bool current_ = false;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_TABLE_ROW_VIEW_H_
