#ifndef BRIXO_APP_KIT_VIEWS_BXK_TABLE_VIEW_ACCESSIBLE_H_
#define BRIXO_APP_KIT_VIEWS_BXK_TABLE_VIEW_ACCESSIBLE_H_

#include <QAccessibleWidget>

class BXKTableView;

// A table as assistive technology reads it: a list whose children are the
// rows that have widgets now, in row order. Without a name of its own it
// takes the title of the screen it is on. A table scrolled inside another
// box (the messages) is where it is drawn: its visible part.
class BXKTableViewAccessible : public QAccessibleWidget {
 public:
  explicit BXKTableViewAccessible(BXKTableView* table);

  QString text(QAccessible::Text type) const override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* focusChild() const override;
  QRect rect() const override;
  QAccessible::State state() const override;

 private:
  BXKTableView& table() const;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_TABLE_VIEW_ACCESSIBLE_H_
