#ifndef BRIXO_APP_KIT_VIEWS_BXK_SEGMENT_ACCESSIBLE_H_
#define BRIXO_APP_KIT_VIEWS_BXK_SEGMENT_ACCESSIBLE_H_

#include "app/kit/Views/BXKButtonAccessible.h"

// One choice of a bar of choices (the files box's filters, the emoji
// picker's categories) read as a tab, selected while it is the one chosen.
class BXKSegmentAccessible : public BXKButtonAccessible {
 public:
  explicit BXKSegmentAccessible(QAbstractButton* segment);

  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  QStringList actionNames() const override;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_SEGMENT_ACCESSIBLE_H_
