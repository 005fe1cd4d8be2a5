/*
 * Answers from Qt's list of screens and passes the window list on from X11WindowList. A screen is
 * identified by its exact geometry, so a frame that matches none gives a null image.
 */
#include "app/capture/QtScreenSource.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include "app/capture/X11WindowList.h"

std::vector<QRect> QtScreenSource::screens() const {
  std::vector<QRect> frames;
  for (const QScreen* screen : QGuiApplication::screens()) frames.push_back(screen->geometry());
  return frames;
}

QImage QtScreenSource::grab(const QRect& frame) const {
  for (QScreen* screen : QGuiApplication::screens()) {
    // Window 0 stands for the whole screen.
    if (screen->geometry() == frame) return screen->grabWindow(0).toImage();
  }
  return {};
}

std::vector<ScreenSource::WindowInfo> QtScreenSource::windows() const {
  return X11WindowList::windows();
}
