#pragma once

#include <QMainWindow>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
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
    static QString captureSystemText() { return QStringLiteral("VELK SURK QZ3 Erfassung (V 1.0 [08.10.2010])"); }

    explicit TFormSURK_QZ3(TDataModule_QZ3* dataModule, QWidget* parent = nullptr);
    ~TFormSURK_QZ3() override;

    TDataModule_QZ3* dataModule() const { return m_dm; }

    // Site settings in memory (facility id, care level).
    QString Einr_ID;
    int VersStufe = -1;
    // Closing is allowed only while no record is edited and the start-up has ended.
    bool CanClose = false;
    // Overview restriction and sort order.
    QString SearchFilter;
    QString SortOrder;
    bool SortOrderNotLoaded = true;

    void ShowDataTabs(bool show);
    void UpdateRecordCount();
    // Shows "Einrichtungs-ID: <id>" in the first status panel.
    void ShowFacilityId(const QString& id);

    // Start-up step 2h: every choice control from its code list (capture/, with the record tabs).
    void FillChoiceControls(TCodeDecodeIniFile& ini, const QString& iniPath);

    // Dialogs and settings the window uses; created by the program at start.
    void setDialogs(TEinr_ID_Dlg* einrId, TVersStufeDlg* versStufe, TSearch_Dlg* search, TSortOrderDlg* sortOrder,
                    TSURK_Export_Dlg* exportDlg);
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
    void ResetOverviewState();
    void RefreshOverview();
    void CB_Fall_EinschrClick();
    void B_SearchClick();
    void PopupMenu1Popup();

    // Menu "SURK-Export".
    void SURKExport1Click();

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
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildFrame();
    void buildMenu();
    QWidget* buildButtonPanel();

    TDataModule_QZ3* m_dm;
    bool m_activatedOnce = false;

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

    QMenu* MenuProgramm = nullptr;
    QMenu* MenuStandort = nullptr;
    QAction* About1 = nullptr;
    QAction* Disclosure1 = nullptr;
    QAction* Schliessen1 = nullptr;
    QAction* EinrichtungsIDndern1 = nullptr;
    QAction* Versorgungsstufendern1 = nullptr;
    QAction* SURKExport1 = nullptr;
};
