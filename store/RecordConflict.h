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

    explicit RecordConflictError(Action action) : SurkError(text(action)), m_action(action) {}
    Action action() const { return m_action; }

    static QString text(Action action) {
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
};
