#pragma once

#include "ChangeLogData.h"

#include <QDate>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class TDataModule_QZ3;

// The page "Änderungen" of "Auswertung": the department log for the period chosen above or
// for one record, newest first. A database without the log (a local file, or a server
// database without dist/db/protokoll.sql) shows that no log is kept; a login without the
// right to read it, which role it needs.
class ChangeLogPage : public QWidget {
    Q_OBJECT
public:
    explicit ChangeLogPage(QWidget* parent = nullptr);

    // Reads the log as the page is set (the period given, or its record) with dm's rights.
    void load(TDataModule_QZ3& dm, const QDate& first, const QDate& last, const QString& period);
    // The page shows the record's log from the next load on.
    void setRecord(int id);

    // True when the last load read the log (kept and readable); only then is it printed.
    bool isShown() const { return m_shown; }
    const QList<ChangeLog::Entry>& entries() const { return m_entries; }
    // What the page shows, as its heading says it: the period or the record.
    const QString& title() const { return m_title; }

    QLabel* Label_Aenderungen;
    QRadioButton* RB_Aend_Zeitraum;
    QRadioButton* RB_Aend_Datensatz;
    QSpinBox* SpinEdit_Datensatz;
    QPushButton* B_Aend_Anzeigen;
    QTableWidget* Grid_Aenderungen;
    QPlainTextEdit* Text_Aenderung;

Q_SIGNALS:
    // "Anzeigen", or the choice between the period and a record changed.
    void reloadRequested();

private:
    void fill();
    void showCurrent();

    bool m_shown = false;
    QList<ChangeLog::Entry> m_entries;
    QString m_title;
};
