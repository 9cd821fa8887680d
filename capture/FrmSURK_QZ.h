#pragma once

#include "CheckDatensatz.h"
#include "RecordFields.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QVariantList>

class QAction;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableView;
class QTabWidget;
class QToolButton;
class QWidget;
class OverviewModel;
class TRadioGroup;
class TVELKDBEdit;
class TDataModule_QZ3;
class TCodeDecodeIniFile;
class RegIniFile;
class TEinr_ID_Dlg;
class TVersStufeDlg;
class TSearch_Dlg;
class TSortOrderDlg;
class TSURK_Export_Dlg;

// The capture window: frame, record tabs, overview list and record lifecycle.
class TFormSURK_QZ3 : public QMainWindow {
    Q_OBJECT
public:
    static QString captureSystemText() {
        return QStringLiteral("VELK SURK QZ3 Erfassung (V 1.0 [08.10.2010])");
    }

    explicit TFormSURK_QZ3(TDataModule_QZ3* dataModule, QWidget* parent = nullptr);
    ~TFormSURK_QZ3() override;

    TDataModule_QZ3* dataModule() const { return m_dm; }

    // Site settings in memory (facility id, care level).
    QString Einr_ID;
    int VersStufe = -1;
    // Closing is allowed only while no record is edited and the start-up has ended.
    bool CanClose = false;
    // FormCloseQuery: true when the window may close; otherwise shows why not.
    bool CloseQuery();
    // Overview restriction and sort order. SearchFilter is an SQL condition over the master
    // table with ? placeholders; SearchParams holds the values bound to them in order.
    QString SearchFilter;
    QVariantList SearchParams;
    // Column names separated by ";".
    QString SortOrder;
    bool SortOrderNotLoaded = true;

    // Edit state of the window.
    enum class EditState { Starting, Browse, New, Change };
    EditState editState() const;

    void ShowDataTabs(bool show);
    // The window after a start without a usable database: only the overview tab, every
    // command that needs records disabled; the program can still be closed.
    void ShowWithoutDatabase();
    void UpdateRecordCount();
    // Shows "Einrichtungs-ID: <id>" in the first status panel.
    void ShowFacilityId(const QString& id);

    // Start-up step 2h: every choice control from its code list (capture/, with the record tabs).
    void FillChoiceControls(TCodeDecodeIniFile& ini, const QString& iniPath);

    // Dialogs and settings the window uses; created by the program at start.
    void setDialogs(TEinr_ID_Dlg* einrId, TVersStufeDlg* versStufe, TSearch_Dlg* search,
                    TSortOrderDlg* sortOrder, TSURK_Export_Dlg* exportDlg);
    void setRegIni(RegIniFile* regIni) { RegIni = regIni; }
    RegIniFile* RegIni = nullptr;
    TEinr_ID_Dlg* Einr_ID_Dlg = nullptr;
    TVersStufeDlg* VersStufeDlg = nullptr;
    TSearch_Dlg* Search_Dlg = nullptr;
    TSortOrderDlg* SortOrderDlg = nullptr;
    TSURK_Export_Dlg* SURK_Export_Dlg = nullptr;

    // Site settings (start-up steps 4 and 5) and the menu "Standort Parameter".
    void LoadSiteSettings();
    void EinrichtungsIDndern1Click();
    void Versorgungsstufendern1Click();
    bool WriteRegString(const QString& section, const QString& ident, const QString& value);
    bool WriteRegInteger(const QString& section, const QString& ident, int value);

    // Overview list: restriction, search and sort order.
    void LoadSearchParams();
    // Empty restriction and order, "Alle Datensätze" ticked, restriction box unticked.
    void ResetOverviewState();
    // Lists the records again with the ticked display mode, the restriction and the order.
    void RefreshOverview();
    void RB_Daten_AlleClick();
    void RB_Daten_UnterbrClick();
    void RB_Daten_AbgeschlClick();
    void RB_Daten_ExportiertClick();
    void RB_Daten_NoExortClick();
    void DBGrid1DblClick();
    // Column widths of the list from its current width.
    void SetGridColumnWidths();
    void CB_Fall_EinschrClick();
    void B_SearchClick();
    void PopupMenu1Popup();

    // Menu "SURK-Export".
    void SURKExport1Click();

    // Record lifecycle.
    void B_NeuerClick();
    void B_AbschliesenClick();
    void B_UnterbrechenClick();
    void B_AendernClick();
    void B_RueckgaengigClick();
    void B_DeleteClick();
    // Drops the record being created or changed without asking, as "Rückgängig" would; the
    // program ending on a signal uses it.
    void DiscardOpenRecord();
    // The third status panel: a summary of the current master row.
    void ShowRecordSummary();

    // Binding between the current record and the record tabs.
    void PrepareNewRecord();
    void LoadRecordToControls();
    void StoreControlsToRecord();
    // Site defaults of the header fields for a record opened for change.
    void ApplySiteDefaultsForChange();
    void CalcAge();
    void ShowAVBGroups(bool visible);
    void SetRadioIndex(TRadioGroup* group, int index);
    int RadioGroupCode(const TRadioGroup* group) const;
    int ComboCode(const QComboBox* combo) const;
    int ComboIndexOfCode(const QComboBox* combo, int code) const;
    void DBEdit_GebDatumExit();
    void DBEdit_An_Datum1Exit();
    void CoB_Geschlecht1Exit();
    void My_RG_Click(TRadioGroup* sender);
    void RG_AVB_vorhClick();
    void B_AVB2_ClearClick();
    void B_AVB3_ClearClick();
    // The values the plausibility check reads, taken from the controls.
    CheckInput ReadCheckInput() const;

    // The 40 yes/no groups with their columns, in the order they are filled and stored.
    struct YesNoField {
        TRadioGroup* group;
        QString column;
    };
    const QList<YesNoField>& yesNoFields() const { return m_yesNo; }
    // Every bound masked edit of the record tabs.
    const QList<TVELKDBEdit*>& boundEdits() const { return m_boundEdits; }

    QTabWidget* pageControl() const { return m_pages; }
    QWidget* page(const QString& objectName) const;
    QLabel* statusPanel(int index) const { return m_panels[index]; }

Q_SIGNALS:
    // Emitted once, when the window becomes active for the first time.
    void firstActivated();
    void aboutRequested();
    void disclosureRequested();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildFrame();
    void buildMenu();
    QWidget* buildButtonPanel();
    void buildOverviewTab();
    void buildRecordTabs();
    QWidget* makeControl(QWidget* parent, const RecordField& field);
    void addFieldRows(QFormLayout* form, QWidget* box, const char* group);
    void addYesNoGrid(QWidget* box, const char* group);
    void connectHandlers();
    void setReadingTabOrder();
    void openOverview(const QString& modeCondition);
    // Buttons, navigator and overview tab for Browse (false) or New/Change (true).
    void setEditingControls(bool editing);
    void leaveEditing();
    void Rueckgaengig(bool ask);
    void syncGridToCursor();
    void applyColourRule(TRadioGroup* group);
    // The leave check of every bound field before a store command writes anything; false
    // when a field refused its text (the focus is then in it).
    bool commitRecordInput();
    // Controls into the rows, rows stored and committed; the window stays in New or Change.
    void storeRecord();
    void flushBoundEdits();
    void clearCombos(std::initializer_list<QComboBox*> combos);

    TDataModule_QZ3* m_dm;
    bool m_activatedOnce = false;
    EditState m_state = EditState::Starting;
    bool m_syncingGrid = false;
    QList<YesNoField> m_yesNo;
    QList<TVELKDBEdit*> m_boundEdits;
    // The control of each row of the field table.
    QHash<const RecordField*, QWidget*> m_controls;

    QTabWidget* m_pages = nullptr;
    QLabel* m_panels[3] = {nullptr, nullptr, nullptr};

public:
    // Frame controls, named as the window's objects.
    QWidget* TabSh_Ueberblick = nullptr;
    QWidget* TabSh_Stammdaten = nullptr;
    QWidget* TabSh_Daten_01 = nullptr;
    QWidget* TabSh_Daten_02 = nullptr;
    QWidget* TabSh_AVB = nullptr;
    QWidget* TabSh_Entlassung = nullptr;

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

    // Overview tab.
    QTableView* DBGrid1 = nullptr;
    OverviewModel* OverviewRows = nullptr;
    QGroupBox* GB_Anzeigemodus = nullptr;
    QRadioButton* RB_Daten_Alle = nullptr;
    QRadioButton* RB_Daten_Unterbr = nullptr;
    QRadioButton* RB_Daten_Abgeschl = nullptr;
    QRadioButton* RB_Daten_Exportiert = nullptr;
    QRadioButton* RB_Daten_NoExort = nullptr;
    QCheckBox* CB_Fall_Einschr = nullptr;
    QPushButton* B_Search = nullptr;

    // Record tabs: masked edits bound to their columns.
    TVELKDBEdit* DBEdit_Name = nullptr;
    TVELKDBEdit* BEdit_Vorname = nullptr;
    TVELKDBEdit* DBEdit_GebDatum = nullptr;
    TVELKDBEdit* DBEdit_An_Datum1 = nullptr;
    TVELKDBEdit* DBEdit_Alter1 = nullptr;
    TVELKDBEdit* DBEdit_PatNummer = nullptr;
    TVELKDBEdit* DBEdit_FallNummer = nullptr;
    TVELKDBEdit* DBEdit_Einr_ID = nullptr;
    TVELKDBEdit* DBEdit_Alter2 = nullptr;
    TVELKDBEdit* DBEdit_An_Datum2 = nullptr;
    TVELKDBEdit* DBEdit_AN_DAUER = nullptr;
    TVELKDBEdit* DBEdit_Schnitt_Naht = nullptr;
    TVELKDBEdit* DBEdit_PUEW_DAUER = nullptr;
    TVELKDBEdit* DBEdit_DatensatzNr = nullptr;
    TVELKDBEdit* DBEdit_ErfassSyst = nullptr;
    TVELKDBEdit* DBEdit_Version = nullptr;

    // Combo boxes, in the order they are filled.
    QComboBox* CoB_Geschlecht1 = nullptr;
    QComboBox* CoB_Geschlecht2 = nullptr;
    QComboBox* CoB_VersStufe = nullptr;
    QComboBox* CoB_Fallart = nullptr;
    QComboBox* CoB_Fachabteilung = nullptr;
    QComboBox* CoB_Dringlich = nullptr;
    QComboBox* CoB_ASA = nullptr;
    QComboBox* CoB_Tracer = nullptr;
    QComboBox* CoB_AVB1_Art = nullptr;
    QComboBox* CoB_AVB1_SG = nullptr;
    QComboBox* CoB_AVB1_ZP = nullptr;
    QComboBox* CoB_AVB2_Art = nullptr;
    QComboBox* CoB_AVB2_SG = nullptr;
    QComboBox* CoB_AVB2_ZP = nullptr;
    QComboBox* CoB_AVB3_Art = nullptr;
    QComboBox* CoB_AVB3_SG = nullptr;
    QComboBox* CoB_AVB3_ZP = nullptr;
    QComboBox* CoB_Verlegung = nullptr;

    // The yes/no groups (all 40 are also in yesNoFields()).
    TRadioGroup* RG_Herz = nullptr;
    TRadioGroup* RG_AVB_vorh = nullptr;
    TRadioGroup* RG_AWR = nullptr;

    QGroupBox* GroupBox_AVB1 = nullptr;
    QGroupBox* GroupBox_AVB2 = nullptr;
    QGroupBox* GroupBox_AVB3 = nullptr;
    QPushButton* B_AVB2_Clear = nullptr;
    QPushButton* B_AVB3_Clear = nullptr;

    QMenu* MenuProgramm = nullptr;
    QMenu* MenuStandort = nullptr;
    QAction* About1 = nullptr;
    QAction* Disclosure1 = nullptr;
    QAction* Schliessen1 = nullptr;
    QAction* EinrichtungsIDndern1 = nullptr;
    QAction* Versorgungsstufendern1 = nullptr;
    QAction* SURKExport1 = nullptr;
};
