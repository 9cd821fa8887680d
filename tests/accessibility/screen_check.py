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
- after pressing "Unterbrechen" the record count announces its new text "Anzahl: 1", and the
  record panel "Datensatz 1 gespeichert (unterbrochen)".
"""
import os
import sys
import time

import pyatspi
from gi.repository import Atspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_probe import app_of, enabled, log, named, nodes, press, pump, report, role, start, status_texts, \
    stop, wait_for, checked  # noqa: E402

PROGRAM, WORK = sys.argv[1], sys.argv[2]


def focused(node):
    return node is not None and node.getState().contains(pyatspi.STATE_FOCUSED)


def type_keys(keysyms):
    """Presses keys as the keyboard does (X keysyms, through the AT-SPI registry)."""
    for keysym in keysyms:
        Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM)
        pump()
        time.sleep(0.1)


def main():
    wm, program = start(PROGRAM, WORK)
    failures = []
    try:
        app = app_of(program)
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
            else:
                for said in ("Anzahl: 1", "Datensatz 1 gespeichert (unterbrochen)"):
                    if wait_for(f"die Ansage \"{said}\"", lambda: said in names_announced, program):
                        log(f"Angesagt: {said}")
                    else:
                        failures.append(f"\"{said}\" nicht angesagt; angesagte Namen: {names_announced!r}, "
                                        f"Statusleiste: {status_texts(app)!r}")
    finally:
        stop(wm, program)
    report(failures, WORK)


main()
