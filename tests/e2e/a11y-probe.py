#!/usr/bin/python3
"""What a screen reader finds in the player, through AT-SPI (pyatspi).

    a11y-probe.py page               the page's text (the object 本文)
    a11y-probe.py state              the page's description: where the story waits
    a11y-probe.py buttons            each shown push button: its name, then its key
    a11y-probe.py window             each top window of the player: its role, then its name
    a11y-probe.py listen FILE        writes "listening", then each text inserted into
                                     the page and each focus on it, to FILE as they
                                     come (until killed; needs no player yet)
    a11y-probe.py press NAME         presses the shown button of that name

Each answer is printed as lines of UTF-8. It looks for the player for up to
60 seconds (the registry learns of a new application in its own time) and
exits with 1 when it is not found.
"""
import sys
import time

import pyatspi


def find_player():
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            try:
                page = pyatspi.findDescendant(
                    app, lambda o: o.getRoleName() == "paragraph" and o.name == "本文")
            except Exception:
                page = None
            if page is not None:
                return app, page
        time.sleep(0.2)
    sys.exit("no player with a page on the accessibility bus")


def page_text(page):
    text = page.queryText()
    return text.getText(0, text.characterCount)


def shown(obj):
    return obj.getState().contains(pyatspi.STATE_SHOWING)


def buttons(app):
    found = []
    for b in pyatspi.findAllDescendants(app, lambda o: o.getRoleName() == "push button" and shown(o)):
        keys = ""
        try:
            action = b.queryAction()
            keys = ",".join(action.getKeyBinding(i) for i in range(action.nActions))
        except NotImplementedError:
            pass
        found.append((b.name, keys, b))
    return found


def listen(path):
    out = open(path, "a", encoding="utf-8", buffering=1)

    def heard(event):
        try:
            if event.source is None or event.source.name != "本文":
                return
        except Exception:
            return
        if event.type.startswith("object:text-changed:insert"):
            out.write("inserted " + str(event.any_data).replace("\n", " ") + "\n")
        elif event.type.startswith("object:state-changed:focused") and event.detail1:
            out.write("focused\n")

    pyatspi.Registry.registerEventListener(
        heard, "object:text-changed:insert", "object:state-changed:focused")
    out.write("listening\n")
    pyatspi.Registry.start()


def main():
    what = sys.argv[1]
    if what == "listen":
        listen(sys.argv[2])
        return
    app, page = find_player()
    if what == "page":
        print(page_text(page))
    elif what == "state":
        print(page.description)
    elif what == "window":
        for child in app:
            print(f"{child.getRoleName()}\t{child.name}")
    elif what == "buttons":
        for name, keys, _ in buttons(app):
            print(f"{name}\t{keys}")
    elif what == "press":
        for name, _, b in buttons(app):
            if name == sys.argv[2]:
                b.queryAction().doAction(0)
                return
        sys.exit(f"no button {sys.argv[2]}")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
