"""How long this process's AT-SPI calls wait for an application's reply.

libatspi takes a reply that comes after 0.8 s (a new application's, after
15 s) as none given: the call fails as if the object had gone, and a screen
reader drops what it was about to say of it. A sanitized app on a loaded
machine answers later than that. The tests name the wait, scaled as their
own (tests/app/support/accessibility_bus.cc), in BRIXO_ATSPI_REPLY_WAIT_MS."""
import os

import pyatspi


def wait_for_late_replies():
    wait = int(os.environ.get("BRIXO_ATSPI_REPLY_WAIT_MS", "0"))
    if wait > 0:
        pyatspi.setTimeout(wait, wait)
