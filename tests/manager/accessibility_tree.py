#!/usr/bin/env python3
# Prints every accessible object of the programs on the accessibility bus, one line each, fields
# separated by tabs: role, name, description, showing, focusable, focused, numeric value, value text,
# text. A field that does not apply is empty; the children of what does not show are left out. The accessibility bus is found through the session bus
# of the environment.
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def clean(s):
    return (s or "").replace("\t", " ").replace("\n", " ")


def line(acc):
    states = acc.get_state_set()
    fields = [
        acc.get_role_name(),
        acc.get_name(),
        acc.get_description(),
        "1" if states.contains(Atspi.StateType.SHOWING) else "0",
        "1" if states.contains(Atspi.StateType.FOCUSABLE) else "0",
        "1" if states.contains(Atspi.StateType.FOCUSED) else "0",
        "",
        "",
        "",
    ]
    interfaces = acc.get_interfaces()
    if "Value" in interfaces:
        fields[6] = "%g" % Atspi.Value.get_current_value(acc)
        try:
            fields[7] = Atspi.Value.get_text(acc) or ""
        except Exception:  # a program that gives no value text
            fields[7] = ""
    if "Text" in interfaces:
        fields[8] = Atspi.Text.get_text(acc, 0, Atspi.Text.get_character_count(acc))
    return "\t".join(clean(f) for f in fields)


def walk(acc, out, depth):
    if depth > 40:
        return
    out.append(line(acc))
    # What does not show (the other pages, closed lists) is left out, as a screen reader's review of the
    # window leaves it out.
    if depth > 1 and not acc.get_state_set().contains(Atspi.StateType.SHOWING):
        return
    for i in range(acc.get_child_count()):
        child = acc.get_child_at_index(i)
        if child is not None:
            walk(child, out, depth + 1)


def main():
    desktop = Atspi.get_desktop(0)
    out = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None:
            walk(app, out, 0)
    sys.stdout.write("\n".join(out) + "\n")


main()
