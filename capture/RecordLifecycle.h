#pragma once

#include "CheckDatensatz.h"

#include <QString>

class TDataModule_QZ3;

// The capture window's edit state and the commands that move between its states: "Neuer",
// "Ändern", "Abschließen", "Unterbrechen", "Rückgängig", "Löschen", and the close guard.
// Knows no widgets: it fills and reads the record through the form (the binding) and shows
// its state through the view (the window's frame).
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
        virtual void PrepareNewRecord() = 0;
        virtual void LoadRecordToControls() = 0;
        virtual void ApplySiteDefaultsForChange() = 0;
        // The leave check of every field; false when one refused its text (the focus is then
        // in it).
        virtual bool commitRecordInput() = 0;
        virtual CheckInput ReadCheckInput() const = 0;
        // The age computed again and read back as the check reads it.
        virtual int recomputeAge() = 0;
        // The controls' values into the rows.
        virtual void writeRecord() = 0;
        virtual void focusFirstField() = 0;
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
        // The third status panel.
        virtual void showRecordSummary(const QString& text) = 0;
        virtual void RefreshOverview() = 0;
        // Closes the window once the current event has been handled (a close asked for
        // during the start-up).
        virtual void closeLater() = 0;
    };

    RecordLifecycle(TDataModule_QZ3& dm, Form& form, View& view);

    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::New || m_state == State::Change; }
    // Closing is allowed only in Browse: not while the start-up runs, nor while a record is
    // being created or changed.
    bool mayClose() const { return m_state == State::Browse; }
    // FormCloseQuery: true when the window may close; otherwise shows why not. A close asked
    // for during the start-up is carried out when it has ended.
    bool CloseQuery();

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
    // The third status panel: a summary of the current master row.
    void ShowRecordSummary();

private:
    void enterEditing(State state);
    void Rueckgaengig(bool ask);
    void leaveEditing();
    // After a failure while "Neuer" or "Ändern" opened the record: both rows abandoned and
    // the window in Browse, so that the window and the cursors agree again.
    void abandonOpening();
    // Controls into the rows, rows stored and committed; the state stays New or Change. When
    // the connection to the server has broken, the user is offered to connect again and store;
    // false when the record is not stored (a value was refused: nothing written, the user told
    // where and why; or the user did not connect again): the input stays.
    bool storeRecord();
    // Back to Browse after a store; when a new record was stored under another number than
    // the one shown while it was typed, the third status panel says so.
    void leaveStored();

    TDataModule_QZ3& m_dm;
    Form& m_form;
    View& m_view;
    State m_state = State::Starting;
    int m_shownId = 0;
    int m_storedId = 0;
    bool m_closeAfterStartup = false;
};
