#!/usr/bin/env python3
"""Reads the running program through AT-SPI, the way a screen reader or an automation tool
does. Started by screen_check.sh inside a private D-Bus session on a virtual screen.

    screen_check.py PROGRAM WORK_FOLDER

Checks, all from outside the process:
- the status bar tells "Anzahl: 0" and the facility id "Einrichtungs-ID: 4711";
- after pressing "Neuer" through its accessible action: the choice list "Geschlecht" is named
  by its label, the birth date field describes its format "TT.MM.JJJJ", and the yes/no group
  "Herz" holds two radio buttons of which "Nein" is checked;
- keys typed into the birth date field: the refused day is told beside the field by a
  notification "Tag 31 gibt es im November nicht", and its name is announced;
- after pressing "Unterbrechen" the record count announces its new text "Anzahl: 1".
"""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

PROGRAM, WORK = sys.argv[1], sys.argv[2]
TIMEOUT = 90


def log(text):
    print(text, flush=True)


def nodes(root, depth=0):
    """Every accessible below root (depth first), tolerating objects that vanish."""
    if root is None or depth > 40:
        return
    yield root
    try:
        count = root.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = root.getChildAtIndex(i)
        except Exception:
            continue
        yield from nodes(child, depth + 1)


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        try:
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "SURK_QZ3":
                return app
        except Exception:
            pass
    return None


def pump():
    """Delivers the AT-SPI events that have arrived."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, probe, program):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        pump()
        if program.poll() is not None:
            sys.exit(f"FAIL: Das Programm endete vorzeitig ({program.returncode}), während auf {what} gewartet wurde")
        try:
            found = probe()
        except Exception:
            found = None
        if found:
            return found
        time.sleep(0.5)
    return None


def role(node):
    try:
        return node.getRole()
    except Exception:
        return None


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def enabled(node):
    return node is not None and node.getState().contains(pyatspi.STATE_ENABLED)


def named(app, name, wanted_role=None):
    for n in nodes(app):
        try:
            if n.name == name and (wanted_role is None or role(n) == wanted_role):
                return n
        except Exception:
            pass
    return None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click"):
            action.doAction(i)
            return True
    return False


def focused(node):
    return node is not None and node.getState().contains(pyatspi.STATE_FOCUSED)


def type_keys(keysyms):
    """Presses keys as the keyboard does (X keysyms, through the AT-SPI registry)."""
    for keysym in keysyms:
        Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM)
        pump()
        time.sleep(0.1)


def status_texts(app):
    out = []
    for n in nodes(app):
        if role(n) == pyatspi.ROLE_STATUS_BAR:
            out += [c.name for c in nodes(n) if c is not n]
    return out


def main():
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    with open(os.path.join(WORK, "program.log"), "w") as out:
        program = subprocess.Popen([PROGRAM], cwd=os.path.dirname(PROGRAM), env=env, stdout=out,
                                   stderr=subprocess.STDOUT)
    failures = []
    try:
        app = wait_for("das Programm im AT-SPI-Baum", find_app, program)
        if app is None:
            sys.exit("FAIL: Das Programm erscheint nicht auf dem AT-SPI-Bus")
        # Read every value afresh instead of trusting the client-side cache.
        app.set_cache_mask(Atspi.Cache.NONE)
        names_announced = []

        def name_changed(event):
            try:
                names_announced.append(event.source.name)
            except Exception:
                pass

        pyatspi.Registry.registerEventListener(name_changed, "object:property-change:accessible-name")

        wanted = ["Anzahl: 0", "Einrichtungs-ID: 4711"]
        texts = wait_for("die Statusleiste",
                         lambda: (lambda t: t if all(w in t for w in wanted) else None)(status_texts(app)),
                         program)
        if texts is None:
            failures.append(f"Statusleiste liest sich als {status_texts(app)!r}, erwartet {wanted!r}")
        else:
            log(f"Statusleiste: {texts!r}")

        neuer = named(app, "Neuer", pyatspi.ROLE_PUSH_BUTTON)
        if neuer is None or not press(neuer):
            failures.append("Knopf \"Neuer\" nicht gefunden oder ohne Aktion")
        elif not wait_for("den neuen Datensatz", lambda: enabled(named(app, "Abschließen", pyatspi.ROLE_PUSH_BUTTON)),
                          program):
            failures.append("nach \"Neuer\" wird \"Abschließen\" nicht bedienbar")
        else:
            combo = named(app, "Geschlecht", pyatspi.ROLE_COMBO_BOX)
            if combo is None:
                failures.append("keine Auswahlliste mit dem Namen \"Geschlecht\"")
            date = named(app, "Geburtsdatum", pyatspi.ROLE_TEXT)
            if date is None or date.description != "TT.MM.JJJJ":
                failures.append("Geburtsdatum ohne Formatbeschreibung \"TT.MM.JJJJ\": "
                                + (repr(date.description) if date else "nicht gefunden"))
            herz = named(app, "Herz")
            items = [c for c in nodes(herz) if role(c) == pyatspi.ROLE_RADIO_BUTTON] if herz else []
            if [c.name for c in items] != ["Nein", "Ja"]:
                failures.append(f"Gruppe \"Herz\" hat nicht die Optionsfelder Nein, Ja: {[c.name for c in items]!r}")
            elif not checked(items[0]) or checked(items[1]):
                failures.append("in der Gruppe \"Herz\" ist nicht \"Nein\" gewählt")
            else:
                log("Neuer Datensatz: Geschlecht, Geburtsdatum (TT.MM.JJJJ), Herz (Nein gewählt) gelesen")

            # The second "1" of 31.11 is refused (November has 30 days): told and announced.
            hint = "Tag 31 gibt es im November nicht"
            if date is not None:
                try:
                    date.queryComponent().grabFocus()
                except Exception:
                    pass
                if not wait_for("den Fokus im Geburtsdatum", lambda: focused(date), program):
                    failures.append("Geburtsdatum nimmt den Fokus nicht")
                else:
                    type_keys([ord(c) for c in "31.11"])
                    if not wait_for("die Ansage des Hinweises", lambda: hint in names_announced, program):
                        failures.append(f"Hinweis \"{hint}\" nicht angesagt; angesagte Namen: {names_announced!r}")
                    elif named(app, hint, pyatspi.ROLE_NOTIFICATION) is None:
                        failures.append(f"Hinweis \"{hint}\" ist keine sichtbare Benachrichtigung")
                    else:
                        log(f"Angesagt: {hint}")
                    type_keys([0xff08] * 4)  # BackSpace: the field empty again

            unterbrechen = named(app, "Unterbrechen", pyatspi.ROLE_PUSH_BUTTON)
            if unterbrechen is None or not press(unterbrechen):
                failures.append("Knopf \"Unterbrechen\" nicht gefunden oder ohne Aktion")
            elif wait_for("die Ansage der neuen Anzahl", lambda: "Anzahl: 1" in names_announced, program):
                log("Angesagt: Anzahl: 1")
            else:
                failures.append(f"\"Anzahl: 1\" nicht angesagt; angesagte Namen: {names_announced!r}, "
                                f"Statusleiste: {status_texts(app)!r}")
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
        wm.terminate()
        wm.wait()

    if failures:
        for f in failures:
            print("FAIL: " + f)
        with open(os.path.join(WORK, "program.log")) as f:
            print("--- Programmausgabe ---\n" + f.read())
        sys.exit(1)
    log("OK")


main()
