#ifndef BRIXO_APP_SESSIONS_SESSION_SEARCH_CELL_VIEW_H_
#define BRIXO_APP_SESSIONS_SESSION_SEARCH_CELL_VIEW_H_

#include <QMargins>
#include <QPointer>

#include "app/kit/Views/BXKSearchField.h"
#include "app/kit/Views/BXKTableRowView.h"

// The list's top row with its search box, which keeps the margins the
// form gives it as the row's width changes (a scroll bar takes room, the
// window narrows).
class SessionSearchCellView : public BXKTableRowView {
  Q_OBJECT

 public:
  explicit SessionSearchCellView(QWidget* parent = nullptr);

  BXKSearchField* searchField() const { return searchField_; }
  // Takes the field's margins as the form placed it in the row.
  void setSearchField(BXKSearchField* field);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeSearchField();

  QPointer<BXKSearchField> searchField_;
  QMargins fieldMargins_;
};

#endif  // BRIXO_APP_SESSIONS_SESSION_SEARCH_CELL_VIEW_H_
