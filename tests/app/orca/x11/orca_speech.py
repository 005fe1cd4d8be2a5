"""Runs the screen reader orca with every line it speaks appended, as it
speaks it, to the file named by the first argument; the other arguments go
to orca. Its own debug file is written in blocks, late. The file also has
the line "EVENT HANDLED" for each event orca has worked through.

Orca refuses to start while another orca of the user runs, and its
--replace kills them all: each test runs one of its own on a private
accessibility bus, so other instances are none of its business."""
import logging
import os
import sys

# The app's late replies are waited for (tests/app/support/atspi_replies.py).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import atspi_replies  # noqa: E402

ORCA = "/usr/bin/orca"

handler = logging.FileHandler(sys.argv[1], mode="w", encoding="utf-8")
handler.setFormatter(logging.Formatter("%(message)s"))
logging.getLogger("speech").addHandler(handler)


def count_events(log):
    """Each pass of orca's event queue logs a line once it is done: on a
    loaded machine orca works through the app's news for minutes, and the
    tests wait for what it says as long as it works."""
    import gi
    gi.require_version("Gdk", "3.0")  # as orca's own start does
    from orca import event_manager
    dequeue = event_manager.EventManager._dequeue

    def counted(self):
        try:
            return dequeue(self)
        finally:
            log.info("EVENT HANDLED")

    event_manager.EventManager._dequeue = counted


events = logging.getLogger("brixo.events")
events.setLevel(logging.INFO)
events.propagate = False
events.addHandler(handler)
sys.argv = ["orca"] + sys.argv[2:]
with open(ORCA, encoding="utf-8") as script:
    launcher = {"__name__": "orca_launcher", "__file__": ORCA}
    exec(compile(script.read(), ORCA, "exec"), launcher)
launcher["otherOrcas"] = lambda: []
atspi_replies.wait_for_late_replies()
count_events(events)
sys.exit(launcher["main"]())
