#include "app/kit/Views/BXKSegmentAccessible.h"

#include <QAbstractButton>

#include "app/kit/Accessibility.h"

BXKSegmentAccessible::BXKSegmentAccessible(QAbstractButton* segment)
    : BXKButtonAccessible(segment) {}

QAccessible::Role BXKSegmentAccessible::role() const { return QAccessible::PageTab; }

// Chosen, not checked: a tab is selected.
QAccessible::State BXKSegmentAccessible::state() const {
  QAccessible::State state = BXKButtonAccessible::state();
  state.checkable = false;
  state.checked = false;
  state.selectable = true;
  state.selected = bxk::isChosenSegment(button());
  return state;
}

// Choosing is pressing, whether or not the button keeps a checked state.
QStringList BXKSegmentAccessible::actionNames() const {
  QStringList names = BXKButtonAccessible::actionNames();
  names.replaceInStrings(toggleAction(), pressAction());
  return names;
}
