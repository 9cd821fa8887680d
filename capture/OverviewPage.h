#pragma once

#include <QString>
#include <QVariantList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTableView;
enum class DisplayMode;
class OverviewModel;
class RegIniFile;
class TDataModule_QZ3;
class TSearch_Dlg;
class TSortOrderDlg;

// The tab "Überblick": the list of the records (the master cursor itself: its current row is
// the record that "Ändern" and "Löschen" act on), its display mode, the restriction by the
// search dialog and the sort order.
class OverviewPage : public QWidget {
    Q_OBJECT
public:
    OverviewPage(TDataModule_QZ3& dm, QWidget* parent);

    void setDialogs(TSearch_Dlg* search, TSortOrderDlg* sortOrder);
    void setRegIni(RegIniFile* regIni) { m_regIni = regIni; }
    // Runs what the user starts on the page (a display mode, the restriction, the search, the
    // sort order, the row chosen in the list) as one of the window's commands; false when it
    // is refused. Without it, everything runs at once.
    using CommandRunner = std::function<bool(const std::function<void()>&)>;
    void setCommandRunner(CommandRunner run) { m_run = std::move(run); }

    // The restriction: an SQL condition over the master table with ? placeholders, and the
    // values bound to them in order; empty for none.
    const QString& SearchFilter() const { return m_searchFilter; }
    const QVariantList& SearchParams() const { return m_searchParams; }
    // The restriction as the search dialog yields it; applies from the next refresh.
    void setSearchFilter(const QString& condition, const QVariantList& params);
    // Column names separated by ";".
    const QString& SortOrder() const { return m_sortOrder; }
    // A confirmed order: it applies from the next refresh and counts as loaded.
    void setSortOrder(const QString& order);
    bool SortOrderNotLoaded() const { return m_sortOrderNotLoaded; }

    // A command of another part of the program, placed under "Suchparameter".
    void addCommand(QPushButton* button);
    // While a record is open, the list keeps its row and the double-click does nothing.
    void setRecordOpen(bool open) { m_recordOpen = open; }
    // Without a database: the list, its modes and the restriction cannot be used.
    void setUsable(bool usable);

    // The saved search values into the search dialog.
    void LoadSearchParams();
    // Empty restriction and order, "Alle Datensätze" ticked, restriction box unticked.
    void ResetOverviewState();
    // Lists the records again with the ticked display mode, the restriction and the order.
    void RefreshOverview();
    // Makes the record with this id the current one, if the list holds it.
    void showRecord(int id);
    // The ticked display mode.
    DisplayMode displayMode() const;
    // Counts the listed records (all that satisfy the condition) and reports them.
    void UpdateRecordCount();
    // Column widths of the list from its current width.
    void SetGridColumnWidths();

public Q_SLOTS:
    void RB_Daten_AlleClick();
    void RB_Daten_UnterbrClick();
    void RB_Daten_AbgeschlClick();
    void RB_Daten_ExportiertClick();
    void RB_Daten_NoExortClick();
    void CB_Fall_EinschrClick();
    void B_SearchClick();
    void PopupMenu1Popup();
    void DBGrid1DblClick();

Q_SIGNALS:
    // The number of listed records, after every count.
    void recordCountChanged(int count);
    // A double-click on a list that holds records: the current record is to be changed.
    void changeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void openOverview(DisplayMode mode);
    // Runs f as a command of the window (guarded: an error ends it and is shown).
    void command(const std::function<void()>& f);
    void syncGridToCursor();
    RegIniFile& settings() const;

    TDataModule_QZ3& m_dm;
    CommandRunner m_run;
    RegIniFile* m_regIni = nullptr;
    TSearch_Dlg* m_searchDlg = nullptr;
    TSortOrderDlg* m_sortOrderDlg = nullptr;
    QString m_searchFilter;
    QVariantList m_searchParams;
    QString m_sortOrder;
    bool m_sortOrderNotLoaded = true;
    bool m_recordOpen = false;
    bool m_syncingGrid = false;

    QTableView* DBGrid1 = nullptr;
    OverviewModel* OverviewRows = nullptr;
    QGroupBox* GB_Anzeigemodus = nullptr;
    QRadioButton* RB_Daten_Alle = nullptr;
    QRadioButton* RB_Daten_Unterbr = nullptr;
    QRadioButton* RB_Daten_Abgeschl = nullptr;
    QRadioButton* RB_Daten_Exportiert = nullptr;
    QRadioButton* RB_Daten_NoExort = nullptr;
    // The mode ticked last by a command that ran.
    QRadioButton* m_mode = nullptr;
    QCheckBox* CB_Fall_Einschr = nullptr;
    QPushButton* B_Search = nullptr;
};
