#ifndef BRIXO_APP_KIT_VIEWS_BXK_BUTTON_ACCESSIBLE_H_
#define BRIXO_APP_KIT_VIEWS_BXK_BUTTON_ACCESSIBLE_H_

#include <QAccessibleWidget>
#include <QString>
#include <QStringList>

class QAbstractButton;

// A button inside a scrolled box, read as Qt reads a button, but showing
// only while some of it is drawn: one scrolled out of its box (an emoji
// below the picker's visible part, a row's button above the messages in
// sight) is not read as showing.
class BXKButtonAccessible : public QAccessibleWidget {
 public:
  explicit BXKButtonAccessible(QAbstractButton* button);

  QAccessible::Role role() const override;
  QString text(QAccessible::Text type) const override;
  QAccessible::State state() const override;
  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;
  QStringList keyBindingsForAction(const QString& actionName) const override;

 protected:
  QAbstractButton& button() const;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_BUTTON_ACCESSIBLE_H_
