/*
 * Asks the X server for the windows directly under the root and turns each viewable one into a
 * rectangle and a layer. windows() drives it: it looks up the atoms, lists the children front to
 * back, sends the requests for them all, and only then collects the answers. Sending in batches
 * keeps the number of round trips from growing with the number of windows. Windows may vanish
 * between the steps, so a missing reply drops a window or leaves its property list empty.
 */
#include "app/capture/X11WindowList.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

namespace {

// xcb hands out replies allocated with malloc.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
// Frees the reply on every way out of a scope, the early returns and continues included.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

constexpr int32_t kDesktopLayer = -1;
constexpr int32_t kNormalLayer = 0;
constexpr int32_t kAboveLayer = 1;
// Enough for any window's type or state list.
constexpr uint32_t kMaxAtoms = 64;

// A field stays XCB_ATOM_NONE when the server does not know the name; atomListRequest and holds
// both treat that as absent.
struct Atoms {
  xcb_atom_t windowType = XCB_ATOM_NONE;
  xcb_atom_t typeDesktop = XCB_ATOM_NONE;
  xcb_atom_t typeDock = XCB_ATOM_NONE;
  xcb_atom_t typeMenu = XCB_ATOM_NONE;
  xcb_atom_t typeNotification = XCB_ATOM_NONE;
  xcb_atom_t state = XCB_ATOM_NONE;
  xcb_atom_t stateAbove = XCB_ATOM_NONE;
};

// The names must stand in the order of the fields of Atoms, because the result is filled by
// position.
Atoms internAtoms(xcb_connection_t* connection) {
  const char* const names[] = {
      "_NET_WM_WINDOW_TYPE",      "_NET_WM_WINDOW_TYPE_DESKTOP",      "_NET_WM_WINDOW_TYPE_DOCK",
      "_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_STATE",
      "_NET_WM_STATE_ABOVE"};
  constexpr size_t kCount = std::size(names);
  xcb_intern_atom_cookie_t cookies[kCount];
  for (size_t i = 0; i < kCount; ++i) {
    // The 1 asks only for atoms that already exist, so a lookup creates none. All requests go out
    // before the first reply is awaited, which costs about one round trip instead of seven.
    cookies[i] =
        xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
  }
  xcb_atom_t atoms[kCount];
  for (size_t i = 0; i < kCount; ++i) {
    ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
    atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }
  return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6]};
}

// Gives an empty list when nothing was requested, when the window is gone, or when the property is
// unset or not a list of 32-bit atoms.
std::vector<xcb_atom_t> atomList(xcb_connection_t* connection,
                                 const std::optional<xcb_get_property_cookie_t>& cookie) {
  if (!cookie) return {};
  ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, *cookie, nullptr));
  if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) return {};
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  // The length comes in bytes: 8 bytes are 2 atoms.
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  return std::vector<xcb_atom_t>(atoms, atoms + count);
}

// A property no client ever named cannot be set on any window.
std::optional<xcb_get_property_cookie_t> atomListRequest(xcb_connection_t* connection,
                                                         xcb_window_t window, xcb_atom_t property) {
  if (property == XCB_ATOM_NONE) return std::nullopt;
  // The 0 after the connection keeps the property from being deleted by the read. The limit counts
  // 32-bit units, so up to 64 atoms arrive and a longer list is cut.
  return xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, kMaxAtoms);
}

bool holds(const std::vector<xcb_atom_t>& atoms, xcb_atom_t atom) {
  return atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// The desktop test comes first, so a desktop window stays at the bottom even if it is also
// override-redirect or marked as above. With types holding only the dock atom the result is 1;
// with nothing matching it is 0.
int32_t layerOf(const Atoms& atoms, bool overrideRedirect, const std::vector<xcb_atom_t>& types,
                const std::vector<xcb_atom_t>& states) {
  if (holds(types, atoms.typeDesktop)) return kDesktopLayer;
  if (overrideRedirect || holds(types, atoms.typeDock) || holds(types, atoms.typeMenu) ||
      holds(types, atoms.typeNotification) || holds(states, atoms.stateAbove)) {
    return kAboveLayer;
  }
  return kNormalLayer;
}

// The requests of one window, sent together before any reply is read.
struct WindowRequests {
  xcb_window_t window;
  bool overrideRedirect;
  xcb_get_geometry_cookie_t geometry;
  xcb_translate_coordinates_cookie_t position;
  std::optional<xcb_get_property_cookie_t> types;
  std::optional<xcb_get_property_cookie_t> states;
};

// Appends one flag to overrideRedirect for each window returned, so index i means the same window
// in both lists. The caller must pass the vector in empty.
std::vector<xcb_window_t> viewableChildrenFrontToBack(xcb_connection_t* connection,
                                                      xcb_window_t root,
                                                      std::vector<bool>& overrideRedirect) {
  ReplyPtr<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
  if (!tree) return {};
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  // The tree lists bottom to top.
  std::vector<xcb_window_t> stack(children, children + count);
  std::reverse(stack.begin(), stack.end());
  std::vector<xcb_get_window_attributes_cookie_t> cookies;
  cookies.reserve(stack.size());
  for (const xcb_window_t window : stack) {
    cookies.push_back(xcb_get_window_attributes(connection, window));
  }
  std::vector<xcb_window_t> viewable;
  for (size_t i = 0; i < stack.size(); ++i) {
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, cookies[i], nullptr));
    // No attributes means the window was destroyed after the tree was read. Viewable also requires
    // the ancestors to be mapped, not just the window.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    viewable.push_back(stack[i]);
    overrideRedirect.push_back(attributes->override_redirect != 0);
  }
  return viewable;
}

}  // namespace

// Null without an application object or when Qt does not run on X11. The connection belongs to Qt
// and must not be closed here.
xcb_connection_t* X11WindowList::connection() {
  const auto* x11 =
      qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

std::vector<ScreenSource::WindowInfo> X11WindowList::windows() {
  xcb_connection_t* const connection = X11WindowList::connection();
  if (connection == nullptr || xcb_connection_has_error(connection) != 0) return {};
  // Takes the first screen of the setup; windows under another screen's root are not listed.
  const xcb_screen_t* const screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (screen == nullptr) return {};
  const xcb_window_t root = screen->root;
  const Atoms atoms = internAtoms(connection);
  std::vector<bool> overrideRedirect;
  const std::vector<xcb_window_t> windows =
      viewableChildrenFrontToBack(connection, root, overrideRedirect);

  std::vector<WindowRequests> requests;
  requests.reserve(windows.size());
  for (size_t i = 0; i < windows.size(); ++i) {
    const xcb_window_t window = windows[i];
    // Translating the window's own point 0, 0 gives the place of its inner corner on the root,
    // whatever its parent is.
    requests.push_back({window, overrideRedirect[i], xcb_get_geometry(connection, window),
                        xcb_translate_coordinates(connection, window, root, 0, 0),
                        atomListRequest(connection, window, atoms.windowType),
                        atomListRequest(connection, window, atoms.state)});
  }
  std::vector<ScreenSource::WindowInfo> list;
  for (const WindowRequests& request : requests) {
    ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, request.geometry, nullptr));
    ReplyPtr<xcb_translate_coordinates_reply_t> position(
        xcb_translate_coordinates_reply(connection, request.position, nullptr));
    // Both lists are read before a vanished window is skipped, so that no reply is left waiting in
    // the connection's queue.
    const std::vector<xcb_atom_t> types = atomList(connection, request.types);
    const std::vector<xcb_atom_t> states = atomList(connection, request.states);
    // Gone in the meantime.
    if (!geometry || !position) continue;
    // As X geometry reads: the outer corner, border included, and the inner size.
    const int border = geometry->border_width;
    // With an inner corner at x 103 and a border of 3 the rectangle starts at 100, while a width
    // of 200 stays 200.
    list.push_back({QRect(position->dst_x - border, position->dst_y - border, geometry->width,
                          geometry->height),
                    layerOf(atoms, request.overrideRedirect, types, states)});
  }
  return list;
}
