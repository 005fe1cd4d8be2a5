/*
 * Turns a change of the root window's current-desktop property into a call of the given callback.
 * The constructor interns the property's atom and subscribes to the root's property changes; the
 * event filter then compares each XCB event with that root and atom. If there is no connection or
 * no atom, the atom stays 0 and the filter ignores everything.
 */
#include "app/capture/DesktopChangeFilter.h"

#include <xcb/xcb.h>

#include <QByteArray>
#include <cstdlib>
#include <cstring>

#include "app/capture/X11WindowList.h"

namespace {

constexpr char kCurrentDesktop[] = "_NET_CURRENT_DESKTOP";
// The top bit of an X event's type marks one sent by another client with SendEvent, so it is
// masked off before comparing.
constexpr uint8_t kEventTypeMask = 0x7f;

// Property changes of the root reach this client only if it asked for them.
void watchRootProperties(xcb_connection_t* connection, xcb_window_t root) {
  xcb_get_window_attributes_reply_t* const attributes = xcb_get_window_attributes_reply(
      connection, xcb_get_window_attributes(connection, root), nullptr);
  if (attributes == nullptr) return;
  // Setting an event mask replaces this client's earlier selection on the window, so the present
  // mask is read first and extended; otherwise events already selected on the root would stop.
  const uint32_t mask = attributes->your_event_mask;
  std::free(attributes);
  if ((mask & XCB_EVENT_MASK_PROPERTY_CHANGE) != 0) return;
  const uint32_t values[] = {mask | XCB_EVENT_MASK_PROPERTY_CHANGE};
  xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, values);
  xcb_flush(connection);
}

}  // namespace

DesktopChangeFilter::DesktopChangeFilter(std::function<void()> onChange)
    : onChange_(std::move(onChange)) {
  xcb_connection_t* const connection = X11WindowList::connection();
  if (connection == nullptr) return;
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_intern_atom_reply_t* const atom = xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(kCurrentDesktop)),
                      kCurrentDesktop),
      nullptr);
  if (atom == nullptr) return;
  currentDesktopAtom_ = atom->atom;
  std::free(atom);
  watchRootProperties(connection, root_);
}

bool DesktopChangeFilter::nativeEventFilter(const QByteArray& eventType, void* message,
                                            qintptr* /*result*/) {
  if (currentDesktopAtom_ == 0 || eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & kEventTypeMask) != XCB_PROPERTY_NOTIFY) return false;
  const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
  if (change->window == root_ && change->atom == currentDesktopAtom_ && onChange_) onChange_();
  // False even for a match, so that Qt still handles the event itself.
  return false;
}
