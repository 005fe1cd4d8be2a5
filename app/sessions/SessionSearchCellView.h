#ifndef BRIXO_APP_SESSIONS_SESSION_SEARCH_CELL_VIEW_H_
#define BRIXO_APP_SESSIONS_SESSION_SEARCH_CELL_VIEW_H_

#include <QPointer>

#include "app/kit/Views/BXKSearchField.h"
#include "app/kit/Views/BXKTableRowView.h"

// The list's top row with its search box.
class SessionSearchCellView : public BXKTableRowView {
  Q_OBJECT

 public:
  explicit SessionSearchCellView(QWidget* parent = nullptr);

  BXKSearchField* searchField() const { return searchField_; }
  void setSearchField(BXKSearchField* field) { searchField_ = field; }

 private:
  QPointer<BXKSearchField> searchField_;
};

#endif  // BRIXO_APP_SESSIONS_SESSION_SEARCH_CELL_VIEW_H_
