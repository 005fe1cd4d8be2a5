#ifndef BRIXO_APP_KIT_VIEWS_BXK_USER_STATUS_VIEW_H_
#define BRIXO_APP_KIT_VIEWS_BXK_USER_STATUS_VIEW_H_

#include <QColor>
#include <QWidget>
#include <optional>

#include "app/kit/Views/BXKUserStatus.h"

// The presence dot: a circle as wide as the view in the status's colour.
// It stays transparent until its owner first sets a status.
class BXKUserStatusView : public QWidget {
  Q_OBJECT

 public:
  explicit BXKUserStatusView(QWidget* parent = nullptr);

  BXKUserStatus userStatus() const { return userStatus_; }
  // Recolours on every call, also with the status it already has.
  void setUserStatus(BXKUserStatus userStatus);
  // The colour shown, until the next status; none while transparent.
  const std::optional<QColor>& fillColor() const { return fill_; }
  void setFillColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BXKUserStatus userStatus_ = BXKUserStatus::offline;
  std::optional<QColor> fill_;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_USER_STATUS_VIEW_H_
