/*
 * Builds the "Änderungen" page and fills it from the department log. The constructor lays out a
 * heading, the choice between the period and one record, a table of entries and a text box for the
 * selected entry's fields. It wires the choice and the button to reloadRequested, which the owner
 * answers by calling load. load reads into m_entries, sets m_shown and m_title, and on every exit
 * ends in fill, which rebuilds the table. Selecting a row calls showCurrent, which indexes
 * m_entries by that row; setRecord only presets the controls for the next load.
 */
#include "ChangeLogPage.h"

#include "DM_QZ3.h"
#include "ErrorApplication.h"
#include "NamedWidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <limits>

ChangeLogPage::ChangeLogPage(QWidget* parent) : QWidget(parent) {
    named(this, QStringLiteral("TabSh_Aenderungen"), QStringLiteral("Änderungen"));
    auto* column = new QVBoxLayout(this);
    Label_Aenderungen = named(new QLabel(this), QStringLiteral("Label_Aenderungen"));
    Label_Aenderungen->setWordWrap(true);
    Label_Aenderungen->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(Label_Aenderungen);

    auto* row = new QHBoxLayout;
    RB_Aend_Zeitraum = named(new QRadioButton(QStringLiteral("Im gewählten Zeit&raum"), this),
                             QStringLiteral("RB_Aend_Zeitraum"), QStringLiteral("Im gewählten Zeitraum"));
    RB_Aend_Datensatz = named(new QRadioButton(QStringLiteral("Ein Datensatz, N&ummer:"), this),
                              QStringLiteral("RB_Aend_Datensatz"), QStringLiteral("Ein Datensatz"));
    SpinEdit_Datensatz = named(new QSpinBox(this), QStringLiteral("SpinEdit_Datensatz"),
                               QStringLiteral("Nummer des Datensatzes"));
    // Record numbers start at 1; the upper bound is the largest int, so any id fits.
    SpinEdit_Datensatz->setRange(1, std::numeric_limits<int>::max());
    // Enabled only while "one record" is chosen, through the toggled connection below.
    SpinEdit_Datensatz->setEnabled(false);
    B_Aend_Anzeigen = named(new QPushButton(QStringLiteral("Anzei&gen"), this),
                            QStringLiteral("B_Aend_Anzeigen"), QStringLiteral("Anzeigen"));
    // Keeps the button from becoming the dialog's default button when it has the focus.
    B_Aend_Anzeigen->setAutoDefault(false);
    RB_Aend_Zeitraum->setChecked(true);
    row->addWidget(RB_Aend_Zeitraum);
    row->addSpacing(12);
    row->addWidget(RB_Aend_Datensatz);
    row->addWidget(SpinEdit_Datensatz);
    row->addWidget(B_Aend_Anzeigen);
    row->addStretch(1);
    column->addLayout(row);

    // Seven columns, matching the seven cells fill builds for each entry.
    Grid_Aenderungen =
        named(new QTableWidget(0, 7, this), QStringLiteral("Grid_Aenderungen"), QStringLiteral("Änderungen"));
    Grid_Aenderungen->setHorizontalHeaderLabels({QStringLiteral("Zeitpunkt"), QStringLiteral("Benutzer"),
                                                 QStringLiteral("Arbeitsplatz"), QStringLiteral("Aktion"),
                                                 QStringLiteral("Datensatz"), QStringLiteral("Tabelle"),
                                                 QStringLiteral("Geänderte Felder (alt → neu)")});
    Grid_Aenderungen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_Aenderungen->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid_Aenderungen->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid_Aenderungen->setTabKeyNavigation(false);
    Grid_Aenderungen->verticalHeader()->setVisible(false);
    Grid_Aenderungen->horizontalHeader()->setStretchLastSection(true);
    Grid_Aenderungen->setWordWrap(false);
    column->addWidget(Grid_Aenderungen, 1);

    // The changes of the chosen entry, one field a line.
    Text_Aenderung =
        named(new QPlainTextEdit(this), QStringLiteral("Text_Aenderung"), QStringLiteral("Felder"));
    Text_Aenderung->setReadOnly(true);
    Text_Aenderung->setTabChangesFocus(true);
    // Capped at six lines of text plus 12 pixels.
    Text_Aenderung->setMaximumHeight(Text_Aenderung->fontMetrics().lineSpacing() * 6 + 12);
    auto* fieldsLabel =
        named(new QLabel(QStringLiteral("&Felder:"), this), QStringLiteral("Label_Text_Aenderung"));
    fieldsLabel->setBuddy(Text_Aenderung);
    column->addWidget(fieldsLabel);
    column->addWidget(Text_Aenderung);

    connect(RB_Aend_Datensatz, &QRadioButton::toggled, SpinEdit_Datensatz, &QWidget::setEnabled);
    // Only switching back to the period reloads at once. Switching to one record waits for a
    // number and "Anzeigen", because this lambda ignores toggled(false).
    connect(RB_Aend_Zeitraum, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Q_EMIT reloadRequested();
    });
    connect(B_Aend_Anzeigen, &QPushButton::clicked, this, &ChangeLogPage::reloadRequested);
    // Every change of the current cell, including the one fill sets, refreshes the field text.
    connect(Grid_Aenderungen, &QTableWidget::currentCellChanged, this, [this] { showCurrent(); });
}

void ChangeLogPage::setRecord(int id) {
    SpinEdit_Datensatz->setValue(id);
    // Checking the record button unchecks the period button; the blocker keeps that toggle from
    // reaching the connections while the page is preset.
    const QSignalBlocker quiet(RB_Aend_Zeitraum);
    RB_Aend_Datensatz->setChecked(true);
    SpinEdit_Datensatz->setEnabled(true);
}

void ChangeLogPage::load(TDataModule_QZ3& dm, const QDate& first, const QDate& last, const QString& period) {
    m_entries.clear();
    m_shown = false;
    // The choice is read at load time, so a setRecord made before load takes effect here.
    const bool record = RB_Aend_Datensatz->isChecked();
    const int id = SpinEdit_Datensatz->value();
    m_title = record ? QStringLiteral("Verlauf des Datensatzes %1").arg(id)
                     : QStringLiteral("Änderungen im Zeitraum %1").arg(period);
    const DatabaseRights& rights = dm.rights();
    // fillAfter's destructor runs on every exit: both early returns and an exception while
    // reading. The table therefore always shows m_entries, which is empty and not shown on those
    // paths.
    struct Fill {
        ChangeLogPage* self;
        ~Fill() { self->fill(); }
    } fillAfter{this};
    // A database without the log: the message replaces the heading, and fill disables the table
    // because m_shown stays false.
    if (!rights.keepsLog) {
        Label_Aenderungen->setText(QStringLiteral(
            "Für diese Datenbank wird kein Änderungsprotokoll geführt. Ein Protokoll, wer wann welchen "
            "Datensatz angelegt, geändert, gelöscht oder exportiert hat, führt eine Datenbank auf einem "
            "Server, in der es eingerichtet ist (protokoll.sql, siehe README)."));
        return;
    }
    // The log is kept but this login may not read it; the message names the needed role and the
    // login.
    if (!rights.readLog) {
        Label_Aenderungen->setText(
            QStringLiteral("Das Änderungsprotokoll der Datenbank lesen darf nur die Rolle %1; der "
                           "Datenbank-Benutzer %2 hat sie nicht.")
                .arg(DatabaseAccess::readLogNeeds(), rights.loginText()));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restore's destructor puts the cursor back even when connecting or reading throws.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    dm.ensureConnected();
    fb::Transaction tra(dm.attachment(), TDataModule_QZ3::readOptions());
    // m_entries is assigned only after the read returns, so a failed read leaves it empty.
    m_entries = record ? ChangeLog::ofRecord(dm.attachment(), tra, id)
                       : ChangeLog::inPeriod(dm.attachment(), tra, first, last);
    tra.commit();
    // Set only after a successful read; m_shown is false on every other path.
    m_shown = true;
    QString text =
        QStringLiteral("%1, die neueste Änderung zuerst: %2.")
            .arg(m_title, m_entries.size() == 1 ? QStringLiteral("1 Eintrag")
                                                : QStringLiteral("%1 Einträge").arg(m_entries.size()));
    // Reaching the limit means older entries may have been cut off. An exact count of kMaxEntries
    // also triggers the note, because the query cannot tell it apart from more.
    if (m_entries.size() >= ChangeLog::kMaxEntries)
        text += QStringLiteral(" Angezeigt werden nur die neuesten %1; wählen Sie einen kürzeren Zeitraum.")
                    .arg(ChangeLog::kMaxEntries);
    Label_Aenderungen->setText(text);
}

void ChangeLogPage::fill() {
    // The field text is cleared as well, since the selection goes with the rows.
    Grid_Aenderungen->setRowCount(0);
    Text_Aenderung->clear();
    // The table is disabled whenever the last load did not read the log.
    Grid_Aenderungen->setEnabled(m_shown);
    for (const ChangeLog::Entry& e : std::as_const(m_entries)) {
        const int row = Grid_Aenderungen->rowCount();
        Grid_Aenderungen->insertRow(row);
        const QStringList cells = {e.time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                                   ChangeLog::whoText(e),
                                   ChangeLog::whereText(e),
                                   ChangeLog::actionText(e.action),
                                   QString::number(e.recordId),
                                   ChangeLog::tableText(e.table),
                                   ChangeLog::valuesText(e)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Column 4 holds the record number and is right-aligned like a number.
            if (c == 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Grid_Aenderungen->setItem(row, c, item);
        }
    }
    Grid_Aenderungen->resizeColumnsToContents();
    // Selecting the first row fires currentCellChanged, so the newest entry's fields appear at
    // once.
    if (Grid_Aenderungen->rowCount() > 0)
        Grid_Aenderungen->setCurrentCell(0, 0);
}

void ChangeLogPage::showCurrent() {
    const int row = Grid_Aenderungen->currentRow();
    // fill adds the rows in m_entries order, so the row number is the entry index. A row of -1
    // after clearing shows nothing.
    if (row < 0 || row >= m_entries.size()) {
        Text_Aenderung->clear();
        return;
    }
    const ChangeLog::Entry& e = m_entries[row];
    QStringList lines;
    // Same format as valuesText, but with one field on each line instead of one line joined by
    // semicolons.
    for (const ChangeLog::Value& v : e.values)
        lines << QStringLiteral("%1: %2 → %3")
                     .arg(v.column,
                          v.hadBefore ? QStringLiteral("„%1“").arg(v.before) : QStringLiteral("leer"),
                          v.hasAfter ? QStringLiteral("„%1“").arg(v.after) : QStringLiteral("leer"));
    Text_Aenderung->setPlainText(lines.join(u'\n'));
}
