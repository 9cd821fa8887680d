#pragma once

#include "DLG_Tastatur.h"
#include "RecordLifecycle.h"

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class OverviewPage;
class RecordForm;
class RecordPages;
class RecordTabNavigation;
class RegIniFile;
class SiteParameters;
class TCodeDecodeIniFile;
class TDataModule_QZ3;
class TEinr_ID_Dlg;
class TSURK_Export_Dlg;
class TSearch_Dlg;
class TSortOrderDlg;
class TVersStufeDlg;

// The capture window's frame: the menu, the tabs (the overview and the five record tabs),
// the button panel and the status bar. The pages, the form of the record, the record
// lifecycle and the site's parameters are parts of their own; the frame's handlers hand the
// commands to them.
class TFormSURK_QZ3 : public QMainWindow, private RecordLifecycle::View {
    Q_OBJECT
public:
    static QString captureSystemText() { return kErfassSys; }

    explicit TFormSURK_QZ3(TDataModule_QZ3* dataModule, QWidget* parent = nullptr);
    ~TFormSURK_QZ3() override;

    TDataModule_QZ3* dataModule() const { return m_dm; }
    RecordLifecycle& lifecycle() { return *m_lifecycle; }
    RecordForm& form() { return *m_form; }
    SiteParameters& site() { return *m_site; }
    OverviewPage& overview() { return *m_overview; }

    // What the other windows (the report, the backup menu) may ask of this one.
    // Runs f as a command of this window, guarded (an error ends it and is shown); false when
    // it is refused because a box of another command is open.
    bool runCommand(const std::function<void()>& f);
    bool isEditing() const;
    QString facilityId() const;
    // Opens the record with this id for "Ändern", on the tab with this object name and with the
    // focus in the control with this one (empty: the first tab, the first field). The list
    // shows every record first when it leaves the record out. False when it could not be
    // opened.
    bool openRecordForChange(int id, const QString& page, const QString& focus);
    // Adds commands to the menu "Programm", above "Schließen" (a disabled one says in its
    // tooltip why), and a button under the overview's "Suchparameter".
    void addProgramCommands(const QList<QAction*>& actions);
    void addOverviewCommand(QPushButton* button);
    // The list with every record, in the order of the ids (a database was put in place).
    void listEveryRecord();

    // Dialogs and settings the window uses; created by the program at start.
    void setDialogs(TEinr_ID_Dlg* einrId, TVersStufeDlg* versStufe, TSearch_Dlg* search,
                    TSortOrderDlg* sortOrder, TSURK_Export_Dlg* exportDlg);
    void setRegIni(RegIniFile* regIni);

    // Shows or hides the five record tabs; the menus "SURK-Export" and "Standort Parameter"
    // are enabled exactly while they are hidden.
    void ShowDataTabs(bool show) override;
    // The window after a start without a usable database: only the overview tab, every
    // command that needs records disabled, the facility id as not set (ShowFacilityId may
    // follow); the program can still be closed.
    void ShowWithoutDatabase();
    // Shows "Einrichtungs-ID: <id>" in the first status panel.
    void ShowFacilityId(const QString& id);
    // The keys of the window for the keyboard help: the keys that move between fields and
    // tabs, the access keys of the commands and the menus, and those of each tab's fields.
    QList<TDLGTastatur::Section> keyboardHelp() const;
    // Without the database's right to delete, "Löschen" stays disabled and why is its
    // tooltip; empty allows it again.
    void setDeleteRefused(const QString& why);
    RecordTabNavigation& tabNavigation() { return *m_tabNavigation; }

public Q_SLOTS:
    void B_NeuerClick();
    void B_AbschliesenClick();
    void B_UnterbrechenClick();
    void B_AendernClick();
    void B_RueckgaengigClick();
    void B_DeleteClick();
    void DBGrid1DblClick();
    void SURKExport1Click();
    void EinrichtungsIDndern1Click();
    void Versorgungsstufendern1Click();

Q_SIGNALS:
    // Emitted once, when the window becomes active for the first time.
    void firstActivated();
    // A record was opened (true) or left (false).
    void editingChanged(bool editing);
    void aboutRequested();
    void disclosureRequested();
    // The menu command "Tastatur", or F1.
    void keyboardHelpRequested();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // RecordLifecycle::View
    void showPage(const QString& objectName) override;
    void setEditingControls(bool editing) override;
    void focusControl(const QString& objectName) override;
    void showRecordSummary(const QString& text) override;
    void RefreshOverview(std::optional<int> current = std::nullopt) override;
    void closeLater() override;

    void buildMenu();
    QWidget* buildButtonPanel();
    void connectParts();
    // The record count: the second status panel, and "Ändern" and "Löschen" enabled when the
    // list holds records and no record is being edited.
    void showRecordCount(int count);

    TDataModule_QZ3* m_dm;
    bool m_activatedOnce = false;
    QString m_deleteRefused;
    TSURK_Export_Dlg* m_exportDlg = nullptr;

    QTabWidget* PageControl1 = nullptr;
    OverviewPage* m_overview = nullptr;
    std::unique_ptr<RecordPages> m_pages;
    SiteParameters* m_site = nullptr;
    RecordForm* m_form = nullptr;
    std::unique_ptr<RecordLifecycle> m_lifecycle;
    RecordTabNavigation* m_tabNavigation = nullptr;

    QLabel* m_panels[3] = {nullptr, nullptr, nullptr};
    QWidget* DBNavigator1 = nullptr;
    QToolButton* NavFirst = nullptr;
    QToolButton* NavPrior = nullptr;
    QToolButton* NavNext = nullptr;
    QToolButton* NavLast = nullptr;
    QPushButton* B_Neuer = nullptr;
    QPushButton* B_Abschliesen = nullptr;
    QPushButton* B_Unterbrechen = nullptr;
    QPushButton* B_Aendern = nullptr;
    QPushButton* B_Rueckgaengig = nullptr;
    QPushButton* B_Delete = nullptr;
    QMenu* MenuProgramm = nullptr;
    QMenu* MenuStandort = nullptr;
    QAction* About1 = nullptr;
    QAction* Disclosure1 = nullptr;
    QAction* Tastatur1 = nullptr;
    QAction* Schliessen1 = nullptr;
    QAction* EinrichtungsIDndern1 = nullptr;
    QAction* Versorgungsstufendern1 = nullptr;
    QAction* SURKExport1 = nullptr;
};
