#ifndef BRIXO_APP_KIT_VIEW_CONTROLLER_IN_WINDOW_SHEET_H_
#define BRIXO_APP_KIT_VIEW_CONTROLLER_IN_WINDOW_SHEET_H_

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <utility>
#include <vector>

class CoveredControls;
class QGraphicsEffect;
class QShortcut;
class QWidget;

// A sheet drawn inside its window: a panel centred over the window, which a
// dimmed cover under it keeps from the pointer and the keyboard while it
// shows. Escape the content does not take closes it. The panel shows its
// title above the content, inside a frame, and reads as a dialog named by
// its title.
class InWindowSheet : public QObject {
  Q_OBJECT

 public:
  explicit InWindowSheet(QWidget& hostWindow);
  ~InWindowSheet() override;
  InWindowSheet(const InWindowSheet&) = delete;
  InWindowSheet& operator=(const InWindowSheet&) = delete;

  // Holds the content; closing it (QWidget::close) closes the sheet.
  QWidget* panel() const { return panel_.data(); }
  // The panel takes the size its content asks for, as that changes, and
  // opens beside `anchor` (in the window's coordinates) rather than
  // centred, where one is given. Before present.
  void fitContent(const QRect& anchor = QRect());
  // Shows the sheet; unless the keyboard is inside it already, `focus` (by
  // default its first control) takes it for `reason`.
  void present(QWidget* focus = nullptr, Qt::FocusReason reason = Qt::TabFocusReason);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void addTitle();
  void place();
  void takeWindow();
  void giveWindowBack();

  QPointer<QWidget> host_;
  QPointer<QWidget> cover_;
  QPointer<QWidget> panel_;
  QPointer<CoveredControls> covered_;
  QPointer<QWidget> title_;
  // The content's own size, kept when the window is too small for it.
  QSize natural_;
  bool fitted_ = false;
  QRect anchor_;
  std::vector<QPointer<QShortcut>> silenced_;
  std::vector<QPointer<QGraphicsEffect>> effectsOff_;
};

#endif  // BRIXO_APP_KIT_VIEW_CONTROLLER_IN_WINDOW_SHEET_H_
