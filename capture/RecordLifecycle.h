#pragma once

#include "RecordStore.h"
#include "RecordValue.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The capture window's edit state and the commands that move between its states: "Neuer",
// "Ändern", "Abschließen", "Unterbrechen", "Rückgängig", "Löschen", and the close guard.
// It holds the record as it was opened and works on values: the form is filled from a value
// and gives one back, the value is checked, judged and stored as it is, and a refused store
// changes nothing in the form. Knows no widgets and no database: it reaches the record through
// the form, the records through the store and the window through the view.
class RecordLifecycle {
public:
    enum class State {
        Starting, // the start-up sequence has not ended
        Browse,   // no record is being edited
        New,      // a new record has been started and is neither stored nor discarded
        Change,   // the current record has been opened for change
    };

    // The record being edited, as the record tabs hold it.
    class Form {
    public:
        virtual ~Form() = default;
        // Shows the record; the fields named in locked take no change.
        virtual void showRecord(const RecordValue& record, const QStringList& locked) = 0;
        // The record as the fields hold it.
        virtual RecordValue record() const = 0;
        // No record is open any more: the fields take no change.
        virtual void closeRecord() = 0;
        // The leave check of every field; false when one refused its text (the focus is then
        // in it).
        virtual bool commitRecordInput() = 0;
        virtual void focusFirstField() = 0;
        // The codes each choice field's list carries.
        virtual ChoiceCodes choiceCodes() const = 0;
        // While a command runs (and any box of it is open), the fields take no change from
        // outside.
        virtual void setLocked(bool locked) = 0;
    };

    // The window around the record tabs.
    class View {
    public:
        virtual ~View() = default;
        // Shows or hides the record tabs (and disables or enables the menus with them).
        virtual void ShowDataTabs(bool show) = 0;
        // Brings the tab with this object name to the front, showing it first if hidden.
        virtual void showPage(const QString& objectName) = 0;
        // Buttons, navigator and overview tab for Browse (false) or New and Change (true).
        virtual void setEditingControls(bool editing) = 0;
        // Focuses the control with this object name if it can take the focus.
        virtual void focusControl(const QString& objectName) = 0;
        // The third status panel: the record being edited, after a store what was stored, else
        // empty. Screen readers are told each new text.
        virtual void showRecordSummary(const QString& text) = 0;
        // Lists the records again; with an id, that record is the current one when listed.
        virtual void RefreshOverview(std::optional<int> current = std::nullopt) = 0;
        // Closes the window once the current event has been handled (a close asked for
        // during the start-up).
        virtual void closeLater() = 0;
    };

    // site: the site's values as they are kept (SiteParameters); read when a record opens.
    RecordLifecycle(RecordStore& store, Form& form, View& view, const SiteValues& site);

    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::New || m_state == State::Change; }
    // Closing is allowed only in Browse: not while the start-up runs, nor while a record is
    // being created or changed.
    bool mayClose() const { return m_state == State::Browse; }
    // FormCloseQuery: true when the window may close; otherwise shows why not. A close asked
    // for during the start-up is carried out when it has ended.
    bool CloseQuery();

    // Runs a command started from outside the program (a button, a menu, a key, a screen
    // reader's action) unless another command is running and has opened a box (or waits for the
    // server): then no command and no field may act, also not through a screen reader, whose
    // actions reach the window behind a modal box. Refused with the beep; false then. A command
    // that a running one calls itself runs. While a command runs the fields take no change from
    // outside.
    bool runCommand(const std::function<void()>& command);
    bool commandRunning() const { return m_running > 0; }
    // Called back whenever editing starts or ends.
    std::function<void(bool editing)> editingChanged;

    // The start-up sequence has ended, also by an error; a record started meanwhile stays
    // open, and a close asked for meanwhile follows.
    void startupEnded();
    // The program ends: a record that could not be discarded is left to the database, and
    // closing is allowed from now on.
    void abandon();

    void B_NeuerClick();
    void B_AendernClick();
    void B_AbschliesenClick();
    void B_UnterbrechenClick();
    void B_RueckgaengigClick();
    void B_DeleteClick();
    // Drops the record being created or changed without asking, as "Rückgängig" would.
    void DiscardOpenRecord();
    // The record as it was opened for change (none for a new record or in Browse).
    const std::optional<RecordValue>& original() const { return m_original; }

private:
    void enterEditing(State state);
    void Rueckgaengig(bool ask);
    void leaveEditing(std::optional<int> listed = std::nullopt);
    void setState(State state);
    // The record as the fields hold it, made ready to be stored, judged by the gate: none when
    // a value is refused (the user is told where and why).
    std::optional<RecordValue> storableRecord(bool completed);
    // Stores the value; the state stays New or Change. When the connection to the server has
    // broken, the user is offered to connect again and store the same value; false when the
    // user did not. The form stays as it is whatever happens.
    bool storeRecord(const RecordValue& value);
    // Back to Browse after a store, the list on the record stored; the third status panel says
    // "Datensatz N gespeichert (abgeschlossen)" or "(unterbrochen)" and, when a new record was
    // stored under another number than the one shown while it was typed, that as well.
    void leaveStored(bool completed);
    void showRecordSummary(const RecordValue& record);

    RecordStore& m_store;
    Form& m_form;
    View& m_view;
    const SiteValues& m_site;
    State m_state = State::Starting;
    std::optional<RecordValue> m_original;
    int m_shownId = 0;
    int m_storedId = 0;
    int m_running = 0;
    // The event loop the outermost command running was started from.
    int m_runningLevel = 0;
    bool m_closeAfterStartup = false;
};
