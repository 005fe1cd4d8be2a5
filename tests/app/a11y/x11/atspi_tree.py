"""Prints, as JSON, what the AT-SPI tree of the process PID shows: for each
showing window its name and the interactive elements that have no name, and
the texts of its text objects."""
import json
import sys

import pyatspi

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_LINK, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_MENU_ITEM,
    pyatspi.ROLE_LIST,
}


def interactive(node, states):
    return node.getRole() in INTERACTIVE or states.contains(pyatspi.STATE_FOCUSABLE)


def walk(node, found, depth=0):
    if node is None or depth > 60:
        return
    states = node.getState()
    if not states.contains(pyatspi.STATE_SHOWING):
        return
    if interactive(node, states) and not (node.name or "").strip():
        found["unnamed"].append("%s (%s)" % (node.getRoleName(), node.description))
    try:
        text = node.queryText()
        found["texts"].append(text.getText(0, text.characterCount))
    except NotImplementedError:
        pass
    for index in range(node.childCount):
        walk(node.getChildAtIndex(index), found, depth + 1)


def main():
    pid = int(sys.argv[1])
    windows = []
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.get_process_id() != pid:
            continue
        for window in app:
            found = {"name": window.name, "unnamed": [], "texts": []}
            walk(window, found)
            if window.getState().contains(pyatspi.STATE_SHOWING):
                windows.append(found)
    json.dump({"windows": windows}, sys.stdout)


main()
