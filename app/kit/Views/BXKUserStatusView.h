#ifndef BRIXO_APP_KIT_VIEWS_BXK_USER_STATUS_VIEW_H_
#define BRIXO_APP_KIT_VIEWS_BXK_USER_STATUS_VIEW_H_

#include <QColor>
#include <QWidget>
#include <optional>

#include "cocoa/BXCUser.h"

// The presence dot: a circle as wide as the view in the status's colour.
// It stays transparent until its owner first sets a status.
class BXKUserStatusView : public QWidget {
  Q_OBJECT

 public:
  explicit BXKUserStatusView(QWidget* parent = nullptr);

  // Offline, online, busy or away: the presences drawn.
  static bool isShown(BXCStatusType userStatus);

  BXCStatusType userStatus() const { return userStatus_; }
  // Recolours on every call, also with the status it already has; one not
  // drawn shows as offline.
  void setUserStatus(BXCStatusType userStatus);
  // The colour shown, until the next status; none while transparent.
  const std::optional<QColor>& fillColor() const { return fill_; }
  void setFillColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BXCStatusType userStatus_ = BXCStatusTypeOffline;
  std::optional<QColor> fill_;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_USER_STATUS_VIEW_H_
