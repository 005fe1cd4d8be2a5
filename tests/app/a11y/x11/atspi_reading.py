"""Prints, as JSON, what a screen reader reads of the process PID over
AT-SPI as a field takes the keyboard and as a dialog opens.

Each text field: its name, its character count, its whole text, its caret
and the line it speaks. That line is found as orca 43 finds it: the line at
the caret (the last character's when the caret is at the end), cut into the
runs of text attributes that carry one language each, each run read by its
offsets.

Each dialog: its name, the loose labels read after the name, and the names
of its list items. The loose labels are found as orca 43 finds them:
showing labels of at least three words, with no relation to another object,
outside combo boxes, list boxes, menus, scroll panes, split panes, tables and
trees, that do not repeat the dialog's name or their parent's."""
import json
import os
import sys

import pyatspi

# The app's late replies are waited for (tests/app/support/atspi_replies.py).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import atspi_replies  # noqa: E402

FIELDS = {pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT}


def line_at_caret(text):
    """The line the caret is on and the offset it starts at."""
    count = text.characterCount
    if count == 0:
        return "", 0
    target = max(0, text.caretOffset)
    if target == count:
        target = max(0, target - 1)
        if text.getText(target, target + 1) == "\n":
            return "", target
    if count == 1:
        line, start = text.getText(target, target + 1), target
    else:
        line, start, _ = text.getTextAtOffset(target, pyatspi.TEXT_BOUNDARY_LINE_START)
    return line.rstrip("\n").rstrip("\r"), start


def language_runs(text, start, end):
    """The runs of one language between start and end, as (start, end)."""
    runs = []
    offset = start
    last = None
    while offset < end:
        attributes, run_start, run_end = text.getAttributeRun(offset, True)
        language = dict(a.split(":", 1) for a in attributes if ":" in a).get("language", "")
        if runs and language == last:
            runs[-1] = (runs[-1][0], run_end)
        else:
            runs.append((max(run_start, offset), run_end))
        last = language
        offset = max(run_end, offset + 1)
    return runs


def spoken_line(text):
    line, start = line_at_caret(text)
    end = start + len(line)
    pieces = []
    for run_start, run_end in language_runs(text, start, end):
        if start >= run_end:
            continue
        if end <= run_start:
            break
        pieces.append(text.getText(max(start, run_start), min(end, run_end)))
    return "".join(pieces)


LABELS = {pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC}
SKIPPED = {pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_MENU,
           pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_SCROLL_PANE, pyatspi.ROLE_SPLIT_PANE,
           pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE}
MINIMUM_WORDS = 3


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def labels_below(node, found, depth=0):
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is None or depth > 60 or child.getRole() in SKIPPED or not showing(child):
            continue
        if child.getRole() in LABELS and not child.getRelationSet():
            found.append(child)
        labels_below(child, found, depth + 1)


def loose_labels(dialog):
    found = []
    labels_below(dialog, found)
    loose = []
    for label in found:
        name = label.name or ""
        if name in (dialog.name, label.parent.name) or len(name.split()) < MINIMUM_WORDS:
            continue
        if name in dialog.name or name in loose:
            continue
        loose.append(name)
    return loose


def items_below(node, items, depth=0):
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is None or depth > 60:
            continue
        if child.getRole() == pyatspi.ROLE_LIST_ITEM:
            items.append(child.name)
        items_below(child, items, depth + 1)


def walk(node, found, depth=0):
    if node is None or depth > 60:
        return
    role = node.getRole()
    if role in FIELDS:
        text = node.queryText()
        found["fields"].append({"name": node.name, "count": text.characterCount,
                                "text": text.getText(0, -1), "caret": text.caretOffset,
                                "spoken": spoken_line(text)})
    if role == pyatspi.ROLE_DIALOG and showing(node):
        items = []
        items_below(node, items)
        found["dialogs"].append({"name": node.name, "loose": loose_labels(node), "items": items})
    for index in range(node.childCount):
        walk(node.getChildAtIndex(index), found, depth + 1)


def main():
    atspi_replies.wait_for_late_replies()
    pid = int(sys.argv[1])
    found = {"fields": [], "dialogs": []}
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            for window in app:
                walk(window, found)
    json.dump(found, sys.stdout, ensure_ascii=False)


main()
