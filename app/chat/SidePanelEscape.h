#ifndef BRIXO_APP_CHAT_SIDE_PANEL_ESCAPE_H_
#define BRIXO_APP_CHAT_SIDE_PANEL_ESCAPE_H_

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// Escape that nothing in the panel's window took closes the panel: from the
// panel, the messages or the composer alike. What is open above it takes
// the key first: a menu or a sheet in a window of its own, a picker or an
// in-window sheet by handling it, the composer while its picker shows. Lives
// as the panel's child.
class SidePanelEscape : public QObject {
 public:
  SidePanelEscape(QWidget& panel, std::function<void()> escaped);
  ~SidePanelEscape() override;
  SidePanelEscape(const SidePanelEscape&) = delete;
  SidePanelEscape& operator=(const SidePanelEscape&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  const std::function<void()> escaped_;
};

#endif  // BRIXO_APP_CHAT_SIDE_PANEL_ESCAPE_H_
