"""Listens on the accessibility bus as a screen reader does and prints one
line for each event that the process PID sends: its type, its text and the
name of its object, apart by tabs. The
line "listening" comes first, once the listeners are registered; the program
runs until it is ended."""
import os
import sys

import pyatspi

# The app's late replies are waited for (tests/app/support/atspi_replies.py).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import atspi_replies  # noqa: E402

PID = int(sys.argv[1])
# The process of each application seen, asked of the bus once.
PIDS = {}


def sent_by_pid(event):
    app = event.host_application
    if app is None:
        return False
    if app not in PIDS:
        try:
            PIDS[app] = app.get_process_id()
        except Exception:  # an application that went away meanwhile
            PIDS[app] = -1
    return PIDS[app] == PID


def heard(event):
    if not sent_by_pid(event):
        return
    detail = event.any_data if isinstance(event.any_data, str) else ""
    try:
        name = event.source.name or ""
    except Exception:  # an object that went away meanwhile
        name = ""
    print("\t".join(text.replace("\n", " ").replace("\t", " ")
                    for text in (event.type, detail, name)), flush=True)


def main():
    atspi_replies.wait_for_late_replies()
    pyatspi.Registry.registerEventListener(heard, "object", "window", "focus")
    print("listening", flush=True)
    pyatspi.Registry.start()


main()
