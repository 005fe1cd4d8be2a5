#ifndef BRIXO_APP_KIT_VIEWS_BXK_TABLE_ROW_ACCESSIBLE_H_
#define BRIXO_APP_KIT_VIEWS_BXK_TABLE_ROW_ACCESSIBLE_H_

#include <QAccessibleWidget>

class BXKTableRowView;
class BXKTableView;

// A table row as a list item. Its name is the row's accessible name when it
// has one, else the texts it shows, in reading order; it is selected with
// the row, and selected and focused while it is the table's active row.
class BXKTableRowAccessible : public QAccessibleWidget {
 public:
  explicit BXKTableRowAccessible(BXKTableRowView* row);

  QAccessibleInterface* parent() const override;
  QString text(QAccessible::Text type) const override;
  QAccessible::State state() const override;

 private:
  BXKTableRowView& row() const;
  BXKTableView* table() const;
  QString shownTexts() const;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_TABLE_ROW_ACCESSIBLE_H_
