#!/usr/bin/env python3
"""Reads the program's windows over AT-SPI as a screen reader does, and checks them.

    accessible_names.py

Waits for the settings window ("Velmora 2.0"), prints its tree and checks it: the window is a
dialog, every control has a name, and every field names the label that belongs to it. Then it
presses the settings window's rename button through AT-SPI, as a screen reader's user would,
checks the rename dialog the same way and presses its "Отмена". Prints one line a fault;
exits 1 when there is any, 2 when a window does not come.
"""

import sys
import time

import pyatspi

# What a user acts on: each must have a name a screen reader can say.
CONTROLS = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_LINK,
}
# Where a user types or chooses: each must be labelled by the label beside it.
FIELDS = {pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
          pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON}

faults = []


def find_window(title_start, seconds=20):
    """The program's top-level window whose name starts with title_start."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            for window in app:
                if window is not None and window.name.startswith(title_start) and \
                        window.getState().contains(pyatspi.STATE_SHOWING):
                    return window
        time.sleep(0.2)
    return None


def labels_of(accessible):
    return [target.name or target.getRoleName()
            for relation in accessible.getRelationSet()
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
            for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]


def walk(accessible, depth, where):
    """Prints the tree and notes the faults; what a combo box holds (its list) is its own."""
    role = accessible.getRole()
    labels = labels_of(accessible)
    print("%s%s %r%s%s" % ("  " * depth, accessible.getRoleName(), accessible.name,
                           " — " + accessible.description if accessible.description else "",
                           " labelled by %r" % labels if labels else ""))
    if role in CONTROLS and not accessible.name.strip():
        faults.append("%s: a %s has no name" % (where, accessible.getRoleName()))
    if role in FIELDS and not labels:
        faults.append("%s: the %s %r is labelled by no label" %
                      (where, accessible.getRoleName(), accessible.name))
    if role == pyatspi.ROLE_COMBO_BOX:
        return
    for child in accessible:
        if child is not None:
            walk(child, depth + 1, where)


def check(window, where):
    if window.getRole() != pyatspi.ROLE_DIALOG:
        faults.append("%s: shown as a %s, not a dialog" % (where, window.getRoleName()))
    walk(window, 0, where)


def press(window, name_start):
    """Presses the first button whose name starts with name_start."""
    def matching(accessible):
        return accessible.getRole() == pyatspi.ROLE_PUSH_BUTTON and \
            accessible.name.startswith(name_start)
    button = pyatspi.findDescendant(window, matching)
    if button is None:
        faults.append("%s: no button %r to press" % (window.name, name_start))
        return False
    button.queryAction().doAction(0)
    return True


def main():
    settings = find_window("Velmora 2.0")
    if settings is None:
        print("the settings window did not come")
        return 2
    check(settings, "settings window")
    if press(settings, "Переименовать"):
        rename = find_window("Переименование")
        if rename is None:
            print("the rename dialog did not come")
            return 2
        check(rename, "rename dialog")
        press(rename, "Отмена")
    for fault in faults:
        print("FAULT: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
