"""Runs the screen reader orca with every line it speaks appended, as it
speaks it, to the file named by the first argument; the other arguments go
to orca. Its own debug file is written in blocks, late.

Orca refuses to start while another orca of the user runs, and its
--replace kills them all: each test runs one of its own on a private
accessibility bus, so other instances are none of its business."""
import logging
import sys

ORCA = "/usr/bin/orca"

handler = logging.FileHandler(sys.argv[1], mode="w", encoding="utf-8")
handler.setFormatter(logging.Formatter("%(message)s"))
logging.getLogger("speech").addHandler(handler)
sys.argv = ["orca"] + sys.argv[2:]
with open(ORCA, encoding="utf-8") as script:
    launcher = {"__name__": "orca_launcher", "__file__": ORCA}
    exec(compile(script.read(), ORCA, "exec"), launcher)
launcher["otherOrcas"] = lambda: []
sys.exit(launcher["main"]())
