#ifndef BRIXO_APP_SESSIONS_SESSION_ROW_VIEW_FACTORY_H_
#define BRIXO_APP_SESSIONS_SESSION_ROW_VIEW_FACTORY_H_

#include <QString>
#include <QStringList>
#include <memory>

#include "app/kit/Views/BXKTableRowView.h"

// Makes the conversation list's rows from their Designer prototypes by row
// identifier, with the prototype's widgets as the row's outlets.
class BXKTableView;

class SessionRowViewFactory {
 public:
  static const QStringList& identifiers();
  // Null for an unknown identifier.
  static std::unique_ptr<BXKTableRowView> rowViewWithIdentifier(const QString& identifier);
  // A row `table` let go of, to fill again, else a new one.
  static std::unique_ptr<BXKTableRowView> rowView(BXKTableView& table, const QString& identifier);
};

#endif  // BRIXO_APP_SESSIONS_SESSION_ROW_VIEW_FACTORY_H_
