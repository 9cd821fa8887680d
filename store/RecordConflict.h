#pragma once

#include "SurkError.h"

// Another workstation changed or deleted a record (or holds it) while it was open here.
// The text says what happened and what the user can do; the operation that met the conflict
// has changed nothing.
class RecordConflictError : public SurkError {
public:
    enum class Action {
        Store,    // storing a new or changed record: the input stays for "Rückgängig"
        Delete,   // deleting: nothing deleted
        Open,     // opening for change: the record is gone
        Register, // registering exported records: nothing registered
    };
    enum class Reason {
        Changed, // changed or deleted, and committed, at another workstation
        Held,    // another workstation is storing it right now (its transaction has not ended)
        Busy,    // no free record id could be had in time: others are storing at the same moment
    };

    explicit RecordConflictError(Action action, Reason reason = Reason::Changed)
        : SurkError(text(action, reason)), m_action(action), m_reason(reason) {}
    Action action() const { return m_action; }
    Reason reason() const { return m_reason; }

    static QString text(Action action, Reason reason = Reason::Changed) {
        if (reason == Reason::Held || reason == Reason::Busy) {
            QString what = reason == Reason::Held
                               ? QStringLiteral("Der Datensatz wird gerade an einem anderen Arbeitsplatz bearbeitet "
                                                "– bitte versuchen Sie es gleich noch einmal.")
                               : QStringLiteral("An anderen Arbeitsplätzen werden gerade viele Datensätze "
                                                "gespeichert – bitte versuchen Sie es gleich noch einmal.");
            switch (action) {
            case Action::Store:
                return what + QStringLiteral("\r\n\r\nIhre Eingaben wurden noch nicht gespeichert, sie sind aber "
                                             "noch da.");
            case Action::Delete:
                return what + QStringLiteral("\r\n\r\nEr wurde nicht gelöscht.");
            case Action::Open:
            case Action::Register:
                break;
            }
            return what;
        }
        const QString what = QStringLiteral(
            "Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz geändert oder gelöscht.");
        switch (action) {
        case Action::Store:
            return what +
                   QStringLiteral("\r\n\r\nIhre Eingaben wurden nicht gespeichert, sie sind aber noch da.\r\n"
                                  "Mit \"Rückgängig\" verwerfen Sie sie und laden den aktuellen Stand.");
        case Action::Delete:
            return what +
                   QStringLiteral(
                       "\r\n\r\nEr wurde nicht gelöscht. Die Übersicht zeigt jetzt den aktuellen Stand.");
        case Action::Open:
            return what + QStringLiteral("\r\n\r\nDie Übersicht zeigt jetzt den aktuellen Stand.");
        case Action::Register:
            break;
        }
        return what;
    }

private:
    Action m_action;
    Reason m_reason;
};
