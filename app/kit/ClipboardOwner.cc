/*
 * Finds out whether the program that owns the X11 clipboard or primary selection still responds,
 * so a caller can avoid blocking on a stuck one. It opens its own connection to the X server, asks
 * the owner for its list of formats and waits for the notification until a deadline. False means
 * only that the deadline passed; whenever there is nobody to ask, or the question can't be put,
 * the result is true.
 */
#include "app/kit/ClipboardOwner.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds patienceSlot{200};

struct Disconnect {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// xcb hands out replies and events allocated with malloc.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// The 0 asks the server to create a missing atom, so NONE comes back only when the request itself
// fails.
xcb_atom_t atomOf(xcb_connection_t* connection, const char* name) {
  const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool ownedByUs(QClipboard::Mode mode) {
  const QClipboard* const clipboard = QGuiApplication::clipboard();
  return mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
}

// Waits for the owner's SelectionNotify on `connection` until `deadline`.
bool notifiedBefore(xcb_connection_t* connection, Clock::time_point deadline) {
  pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
  for (;;) {
    // Events xcb has already read into its queue would not wake poll, so the queue is emptied
    // before each wait.
    while (const ReplyPtr<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
      // The top bit marks an event sent by another client, as the owner's answer is: 0x9F & 0x7F
      // is 31, SelectionNotify. A refusal arrives as the same event and counts as an answer.
      if ((event->response_type & 0x7F) == XCB_SELECTION_NOTIFY) return true;
    }
    // A broken connection says nothing about the owner, so it doesn't count against it.
    if (xcb_connection_has_error(connection) != 0) return true;
    // Rounded up, because 0.4 ms cut to 0 would make poll return at once and the loop spin until
    // the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    // The result isn't needed: after data, a timeout or a signal, the loop looks at the queue and
    // the clock again.
    poll(&descriptor, 1, static_cast<int>(left.count()));
  }
}

}  // namespace

bool ClipboardOwner::answers(QClipboard::Mode mode) {
  // Our own selection is answered by the event loop this call holds up, so waiting for it would
  // always time out.
  if (QGuiApplication::platformName() != QLatin1String("xcb") || ownedByUs(mode)) return true;
  // Taken before connecting, so the time spent on the round trips below comes off the wait.
  const Clock::time_point deadline = Clock::now() + patienceSlot;
  int screenNumber = 0;
  const Connection connection(xcb_connect(nullptr, &screenNumber));
  if (xcb_connection_has_error(connection.get()) != 0) return true;
  const xcb_atom_t selection = mode == QClipboard::Selection
                                   ? xcb_atom_t{XCB_ATOM_PRIMARY}
                                   : atomOf(connection.get(), "CLIPBOARD");
  const xcb_atom_t targets = atomOf(connection.get(), "TARGETS");
  const xcb_atom_t property = atomOf(connection.get(), "BRIXO_OWNER_PROBE");
  const ReplyPtr<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
      connection.get(), xcb_get_selection_owner(connection.get(), selection), nullptr));
  if (!owner || owner->owner == XCB_WINDOW_NONE) return true;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
  // Steps to the display's default screen, whose root becomes the parent of the window.
  for (; screens.rem > 0 && screenNumber > 0; --screenNumber) xcb_screen_next(&screens);
  if (screens.rem == 0) return true;
  // The window goes with the connection.
  const xcb_window_t window = xcb_generate_id(connection.get());
  xcb_create_window(connection.get(), XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1,
                    0, XCB_WINDOW_CLASS_INPUT_ONLY, screens.data->root_visual, 0, nullptr);
  // TARGETS asks for the formats on offer, not the content, so a large clipboard is not
  // transferred just to test its owner.
  xcb_convert_selection(connection.get(), window, selection, targets, property, XCB_CURRENT_TIME);
  // Requests sit in xcb's buffer until flushed; without this the owner would never be asked.
  xcb_flush(connection.get());
  return notifiedBefore(connection.get(), deadline);
}

std::chrono::milliseconds ClipboardOwner::patience() { return patienceSlot; }

// Affects probes started afterwards; the previous value is returned so a caller can put it back.
std::chrono::milliseconds ClipboardOwner::setPatience(std::chrono::milliseconds patience) {
  const std::chrono::milliseconds previous = patienceSlot;
  patienceSlot = patience;
  return previous;
}
