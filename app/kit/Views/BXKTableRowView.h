#ifndef BRIXO_APP_KIT_VIEWS_BXK_TABLE_ROW_VIEW_H_
#define BRIXO_APP_KIT_VIEWS_BXK_TABLE_ROW_VIEW_H_

#include <QString>
#include <QWidget>

// A whole row of a BXKTableView. The table paints no highlight of its own:
// a row shows its selection in setSelected. The current row is the one the
// keyboard is on while the table has the focus. A row with a reuse
// identifier that the table lets go is kept for the data source to fill
// again (BXKTableView::dequeueReusableRow) rather than made anew.
class BXKTableRowView : public QWidget {
  Q_OBJECT

 public:
  explicit BXKTableRowView(QWidget* parent = nullptr);

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isCurrent() const { return current_; }
  virtual void setCurrent(bool current);
  const QString& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(const QString& identifier) { reuseIdentifier_ = identifier; }
  // Called as the row is handed back for another row: drops what the last
  // filling set that the next may not set again.
  virtual void prepareForReuse() {}

 private:
  QString reuseIdentifier_;
  bool selected_ = false;
  bool current_ = false;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_TABLE_ROW_VIEW_H_
