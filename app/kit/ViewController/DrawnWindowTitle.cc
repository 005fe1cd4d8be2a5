/*
 * Gives a window a bold title label and a drawn frame, and makes room for both in its contents
 * margins. The object is a child of the window and filters its events: a resize places the label
 * anew, a change of title sets its text, and each paint draws the frame.
 */
#include "app/kit/ViewController/DrawnWindowTitle.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <memory>

#include "app/kit/ViewController/SheetFrame.h"

namespace {

constexpr int kDrawnTitleMargin = 10;

}  // namespace

void DrawnWindowTitle::addTo(QWidget& window) {
  // A second call changes nothing, so the margins grow only once.
  if (window.findChild<DrawnWindowTitle*>(QString(), Qt::FindDirectChildrenOnly)) return;
  new DrawnWindowTitle(window);  // the window's child
}

std::unique_ptr<QLabel> DrawnWindowTitle::makeLabel(const QString& title) {
  auto label = std::make_unique<QLabel>(title);
  // A title with markup in it shows as typed.
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  // The window is read by this title already.
  label->setAccessibleName(QString());
  return label;
}

DrawnWindowTitle::DrawnWindowTitle(QWidget& window) : QObject(&window), window_(window) {
  std::unique_ptr<QLabel> label = makeLabel(window.windowTitle());
  label->setParent(&window);
  title_ = label.release();
  bxk::keepRoomForSheetFrame(window);
  QMargins room = window.contentsMargins();
  // A top margin of 1 with a line height of 16 becomes 27.
  room.setTop(room.top() + kDrawnTitleMargin + title_->fontMetrics().height());
  window.setContentsMargins(room);
  placeTitle();
  window.installEventFilter(this);
}

void DrawnWindowTitle::placeTitle() {
  if (!title_) return;
  // The left margin stands for the edge on every side: at 1, in a window 300 wide, the title
  // starts at 11 and is 278 wide.
  const int edge = window_.contentsMargins().left();
  const int height = title_->fontMetrics().height();
  title_->setGeometry(edge + kDrawnTitleMargin, edge + kDrawnTitleMargin,
                      window_.width() - 2 * (edge + kDrawnTitleMargin), height);
}

bool DrawnWindowTitle::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Resize:
      placeTitle();
      break;
    case QEvent::WindowTitleChange:
      if (title_) title_->setText(window_.windowTitle());
      break;
    case QEvent::Paint:
      // The filter runs before the window's own painting, which follows because the event is
      // passed on.
      bxk::drawSheetFrame(window_);
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
