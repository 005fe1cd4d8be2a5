#ifndef BRIXO_APP_SESSIONS_SESSION_TABLE_ROW_VIEW_H_
#define BRIXO_APP_SESSIONS_SESSION_TABLE_ROW_VIEW_H_

#include <QString>
#include <functional>
#include <optional>

#include "app/kit/Views/BXKTableRowView.h"
#include "cocoa/BXCTypes.h"

class BXKButton;

// A conversation row: a background that shows while hovered or selected,
// and inside it a close button that shows while hovered on rows whose
// session type is not 1 (a public channel).
class SessionTableRowView : public BXKTableRowView {
  Q_OBJECT

 public:
  using CloseSession = std::function<void(const QString& sessionID, BXCChannelType sessionType)>;

  explicit SessionTableRowView(QWidget* parent = nullptr);

  const std::optional<QString>& sessionID() const { return sessionID_; }
  void setSessionID(const std::optional<QString>& sessionID) { sessionID_ = sessionID; }
  const std::optional<BXCChannelType>& sessionType() const { return sessionType_; }
  void setSessionType(const std::optional<BXCChannelType>& sessionType) {
    sessionType_ = sessionType;
  }
  void setCloseSession(CloseSession closeSession) { closeSession_ = std::move(closeSession); }

  void setSelected(bool selected) override;
  void prepareForReuse() override;
  void hideSelectedBackView();

  const QWidget& backgroundView() const { return *backgroundView_; }
  BXKButton& closeButton() const { return *closeButton_; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // The type the close button reports, applied at each paint.
  virtual BXCChannelType rowSessionType() const = 0;

 private:
  void setBackgroundColor(const QColor& color);
  void closeButtonClick();

  QWidget* backgroundView_;
  BXKButton* closeButton_;
  std::optional<QString> sessionID_;
  std::optional<BXCChannelType> sessionType_;
  CloseSession closeSession_ = [](const QString&, BXCChannelType) {};
};

#endif  // BRIXO_APP_SESSIONS_SESSION_TABLE_ROW_VIEW_H_
