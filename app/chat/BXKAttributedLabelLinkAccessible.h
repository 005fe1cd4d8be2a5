#ifndef BRIXO_APP_CHAT_BXK_ATTRIBUTED_LABEL_LINK_ACCESSIBLE_H_
#define BRIXO_APP_CHAT_BXK_ATTRIBUTED_LABEL_LINK_ACCESSIBLE_H_

#include <QAccessible>
#include <QPointer>

#include "app/chat/BXKAttributedLabel.h"

// One link of a message's text as assistive technology reads it: a link
// named by the text it shows, whose address is its target (and its
// description, for a bridge that reads no hyperlinks); pressing it opens
// it as a click does.
class BXKAttributedLabelLinkAccessible : public QAccessibleInterface,
                                         public QAccessibleHyperlinkInterface,
                                         public QAccessibleActionInterface {
 public:
  BXKAttributedLabelLinkAccessible(BXKAttributedLabel& label, BXKAttributedLabel::LinkInfo link);

  void* interface_cast(QAccessible::InterfaceType type) override;
  bool isValid() const override;
  QObject* object() const override;
  QWindow* window() const override;
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override;
  QAccessibleInterface* focusChild() const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int index) const override;
  int childCount() const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QString text(QAccessible::Text type) const override;
  void setText(QAccessible::Text type, const QString& text) override;
  QRect rect() const override;
  QAccessible::Role role() const override;
  QAccessible::State state() const override;

  QString anchor() const override;
  QString anchorTarget() const override;
  int startIndex() const override;
  int endIndex() const override;

  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;
  QStringList keyBindingsForAction(const QString& actionName) const override;

  const BXKAttributedLabel::LinkInfo& link() const { return link_; }

 private:
  // Whether the label's keyboard link is this one; the label is there.
  bool keyboardOnThis() const;

  QPointer<BXKAttributedLabel> label_;
  const BXKAttributedLabel::LinkInfo link_;
};

#endif  // BRIXO_APP_CHAT_BXK_ATTRIBUTED_LABEL_LINK_ACCESSIBLE_H_
