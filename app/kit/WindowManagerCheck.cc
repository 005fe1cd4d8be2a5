#include "app/kit/WindowManagerCheck.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace {

struct FreeWindowManagerReply {
  void operator()(void* reply) const { std::free(reply); }
};

}  // namespace

namespace bxk {

// A window manager is the one client that redirects the structure requests
// of the root window's children: every manager does, whatever else it sets.
bool noWindowManager() {
  const auto* const x11 =
      qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* const connection = x11 ? x11->connection() : nullptr;
  if (!connection || xcb_connection_has_error(connection) != 0) return false;
  const xcb_screen_t* const screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen) return false;
  const std::unique_ptr<xcb_get_window_attributes_reply_t, FreeWindowManagerReply> attributes(
      xcb_get_window_attributes_reply(
          connection, xcb_get_window_attributes(connection, screen->root), nullptr));
  return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) == 0;
}

}  // namespace bxk
