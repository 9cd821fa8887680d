#!/usr/bin/env python3
"""The installed program as a user of the workstation starts it, read through AT-SPI. Run by
package_test.sh inside a private D-Bus session on a virtual screen (virtual_screen.sh).

    program_check.py PROGRAM WORK FACILITY_ID COUNT [store] [interrupted]

Checks that the start-up asked nothing: the status bar tells the preset facility id and
"Anzahl: COUNT", and no dialog is showing. With "interrupted", the start-up's notice of an
interrupted record is expected first and answered with its OK button. With "store", a record
started with "Neuer" and stored with "Unterbrechen" makes the count COUNT + 1. The program is
ended with SIGTERM.
"""
import os
import sys

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_probe import app_of, enabled, log, named, nodes, press, report, role, start, status_texts, stop, \
    wait_for  # noqa: E402

PROGRAM, WORK, FACILITY, COUNT = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
STORE = "store" in sys.argv[5:]
INTERRUPTED = "interrupted" in sys.argv[5:]


def showing_dialogs(app):
    found = []
    for n in nodes(app):
        try:
            if role(n) in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT) and \
                    n.getState().contains(pyatspi.STATE_SHOWING):
                found.append(n.name)
        except Exception:
            pass
    return found


def answer_interrupted_notice(app, program):
    """Waits for the notice of an interrupted record and presses its OK button."""
    def notice():
        for n in nodes(app):
            try:
                if "unterbrochener Datensatz" in (n.name or "") + (n.description or ""):
                    return n
                if role(n) in (pyatspi.ROLE_LABEL, pyatspi.ROLE_TEXT):
                    text = n.queryText()
                    if "unterbrochener Datensatz" in text.getText(0, text.characterCount):
                        return n
            except Exception:
                pass
        return None
    if wait_for("den Hinweis auf den unterbrochenen Datensatz", notice, program) is None:
        return "kein Hinweis auf den unterbrochenen Datensatz"
    ok = named(app, "OK", pyatspi.ROLE_PUSH_BUTTON)
    if ok is None or not press(ok):
        return "Hinweis ohne bedienbaren Knopf \"OK\""
    log("Hinweis auf den unterbrochenen Datensatz mit OK beantwortet")
    return None


def status_has(app, wanted):
    texts = status_texts(app)
    return texts if all(w in texts for w in wanted) else None


def main():
    wm, program = start(PROGRAM, WORK)
    failures = []
    try:
        app = app_of(program)
        if INTERRUPTED:
            problem = answer_interrupted_notice(app, program)
            if problem:
                failures.append(problem)
        wanted = [f"Einrichtungs-ID: {FACILITY}", f"Anzahl: {COUNT}"]
        if wait_for("die Statusleiste", lambda: status_has(app, wanted), program) is None:
            failures.append(f"Statusleiste liest sich als {status_texts(app)!r}, erwartet {wanted!r}")
        dialogs = showing_dialogs(app)
        if dialogs:
            failures.append(f"beim Start offene Dialoge: {dialogs!r}")
        if STORE and not failures:
            neuer = named(app, "Neuer", pyatspi.ROLE_PUSH_BUTTON)
            if neuer is None or not press(neuer):
                failures.append("Knopf \"Neuer\" nicht gefunden oder ohne Aktion")
            elif not wait_for("den neuen Datensatz",
                              lambda: enabled(named(app, "Unterbrechen", pyatspi.ROLE_PUSH_BUTTON)), program):
                failures.append("nach \"Neuer\" wird \"Unterbrechen\" nicht bedienbar")
            elif not press(named(app, "Unterbrechen", pyatspi.ROLE_PUSH_BUTTON)):
                failures.append("Knopf \"Unterbrechen\" ohne Aktion")
            elif wait_for("den gespeicherten Datensatz", lambda: status_has(app, [f"Anzahl: {COUNT + 1}"]),
                          program) is None:
                failures.append(f"nach \"Unterbrechen\": Statusleiste {status_texts(app)!r}")
            else:
                log(f"Datensatz gespeichert: Anzahl: {COUNT + 1}")
        if not failures:
            log(f"Start ohne Fragen: {wanted!r}")
    finally:
        stop(wm, program)
    report(failures, WORK)


main()
