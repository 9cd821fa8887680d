/*
 * Gives a test typed pointers to the capture window's controls, each looked up once, by object
 * name and type, when the object is built. The fields are filled by their initializers through
 * find, so building a CaptureControls checks the whole form in one go and throws on the first
 * control that is absent. The pointers are not owned: they belong to the window, which must
 * outlive this object. yesNoGroups and page search again on each call instead of keeping a result.
 */
#pragma once

// The controls of the capture window as a test reaches them: by their object names, as
// screen readers and automation tools find them. Every name must be there; a missing one
// throws, so a renamed control fails the test at once instead of later with a null pointer.

#include "TRadioGroup.h"
#include "VELKComponents.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <stdexcept>

class CaptureControls {
public:
    explicit CaptureControls(QWidget& window) : m_window(window) {}

    // findChild searches the whole tree below the window, not only direct children, and must match
    // both the name and the type T. A control that has the name but is of an unrelated class
    // therefore throws like a missing one. If several match, the first one found is returned.
    template <class T> T* find(const char* name) const {
        T* found = m_window.findChild<T*>(QString::fromLatin1(name));
        if (!found)
            throw std::runtime_error(std::string("no control named ") + name);
        return found;
    }

    // Every yes/no group of the record tabs.
    QList<TRadioGroup*> yesNoGroups() const { return m_window.findChildren<TRadioGroup*>(); }
    // Unlike yesNoGroups, which returns whatever groups exist (possibly none), this names one
    // group and throws when it is absent.
    TRadioGroup* group(const char* name) const { return find<TRadioGroup>(name); }
    // The record tab, or the overview, by its object name.
    QWidget* page(const QString& name) const { return PageControl1->findChild<QWidget*>(name); }

    // Declared before every control field, so it is bound first. The initializers below run in
    // declaration order and call find through it; moved lower, they would use an unbound
    // reference.
    QWidget& m_window;

    // Frame.
    QTabWidget* PageControl1 = find<QTabWidget>("PageControl1");
    QWidget* TabSh_Ueberblick = find<QWidget>("TabSh_Ueberblick");
    QWidget* TabSh_Stammdaten = find<QWidget>("TabSh_Stammdaten");
    QWidget* TabSh_Daten_01 = find<QWidget>("TabSh_Daten_01");
    QWidget* TabSh_Daten_02 = find<QWidget>("TabSh_Daten_02");
    QWidget* TabSh_AVB = find<QWidget>("TabSh_AVB");
    QWidget* TabSh_Entlassung = find<QWidget>("TabSh_Entlassung");
    QLabel* StatusPanel1 = find<QLabel>("StatusPanel1");
    QLabel* StatusPanel2 = find<QLabel>("StatusPanel2");
    QLabel* StatusPanel3 = find<QLabel>("StatusPanel3");
    // The navigator is only checked to exist. Its buttons below are searched from the window, not
    // from the navigator, so they are found wherever they sit.
    QWidget* DBNavigator1 = find<QWidget>("DBNavigator1");
    QToolButton* NavFirst = find<QToolButton>("NavFirst");
    QToolButton* NavPrior = find<QToolButton>("NavPrior");
    QToolButton* NavNext = find<QToolButton>("NavNext");
    QToolButton* NavLast = find<QToolButton>("NavLast");
    QPushButton* B_Neuer = find<QPushButton>("B_Neuer");
    QPushButton* B_Abschliesen = find<QPushButton>("B_Abschliesen");
    QPushButton* B_Unterbrechen = find<QPushButton>("B_Unterbrechen");
    QPushButton* B_Aendern = find<QPushButton>("B_Aendern");
    QPushButton* B_Rueckgaengig = find<QPushButton>("B_Rueckgaengig");
    QPushButton* B_Delete = find<QPushButton>("B_Delete");
    // Actions and the menu are not widgets, but find works for any QObject type. They only count
    // if they are children somewhere below the window.
    QAction* SURKExport1 = find<QAction>("SURKExport1");
    QAction* EinrichtungsIDndern1 = find<QAction>("EinrichtungsIDndern1");
    QAction* Versorgungsstufendern1 = find<QAction>("Versorgungsstufendern1");
    QMenu* StandortParameter1 = find<QMenu>("StandortParameter1");

    // Overview.
    QTableView* DBGrid1 = find<QTableView>("DBGrid1");
    // Read once, right after DBGrid1 (declared above) is set. A model the grid gets later is not
    // seen here, and the pointer is null if the grid had no model when this object was built.
    QAbstractItemModel* OverviewRows = DBGrid1->model();
    QGroupBox* GB_Anzeigemodus = find<QGroupBox>("GB_Anzeigemodus");
    QRadioButton* RB_Daten_Alle = find<QRadioButton>("RB_Daten_Alle");
    QRadioButton* RB_Daten_Unterbr = find<QRadioButton>("RB_Daten_Unterbr");
    QRadioButton* RB_Daten_Abgeschl = find<QRadioButton>("RB_Daten_Abgeschl");
    QRadioButton* RB_Daten_Exportiert = find<QRadioButton>("RB_Daten_Exportiert");
    QRadioButton* RB_Daten_NoExort = find<QRadioButton>("RB_Daten_NoExort");
    QCheckBox* CB_Fall_Einschr = find<QCheckBox>("CB_Fall_Einschr");
    QPushButton* B_Search = find<QPushButton>("B_Search");

    // Record tabs.
    TVELKDBEdit* DBEdit_Name = find<TVELKDBEdit>("DBEdit_Name");
    TVELKDBEdit* BEdit_Vorname = find<TVELKDBEdit>("BEdit_Vorname");
    TVELKDBEdit* DBEdit_GebDatum = find<TVELKDBEdit>("DBEdit_GebDatum");
    TVELKDBEdit* DBEdit_An_Datum1 = find<TVELKDBEdit>("DBEdit_An_Datum1");
    TVELKDBEdit* DBEdit_Alter1 = find<TVELKDBEdit>("DBEdit_Alter1");
    TVELKDBEdit* DBEdit_PatNummer = find<TVELKDBEdit>("DBEdit_PatNummer");
    TVELKDBEdit* DBEdit_FallNummer = find<TVELKDBEdit>("DBEdit_FallNummer");
    TVELKDBEdit* DBEdit_Einr_ID = find<TVELKDBEdit>("DBEdit_Einr_ID");
    TVELKDBEdit* DBEdit_Alter2 = find<TVELKDBEdit>("DBEdit_Alter2");
    TVELKDBEdit* DBEdit_An_Datum2 = find<TVELKDBEdit>("DBEdit_An_Datum2");
    TVELKDBEdit* DBEdit_AN_DAUER = find<TVELKDBEdit>("DBEdit_AN_DAUER");
    TVELKDBEdit* DBEdit_Schnitt_Naht = find<TVELKDBEdit>("DBEdit_Schnitt_Naht");
    TVELKDBEdit* DBEdit_PUEW_DAUER = find<TVELKDBEdit>("DBEdit_PUEW_DAUER");
    TVELKDBEdit* DBEdit_DatensatzNr = find<TVELKDBEdit>("DBEdit_DatensatzNr");
    TVELKDBEdit* DBEdit_ErfassSyst = find<TVELKDBEdit>("DBEdit_ErfassSyst");
    TVELKDBEdit* DBEdit_Version = find<TVELKDBEdit>("DBEdit_Version");

    // Matching goes through qobject_cast, so a subclass of QComboBox under the right name is
    // accepted too.
    QComboBox* CoB_Geschlecht1 = find<QComboBox>("CoB_Geschlecht1");
    QComboBox* CoB_Geschlecht2 = find<QComboBox>("CoB_Geschlecht2");
    QComboBox* CoB_VersStufe = find<QComboBox>("CoB_VersStufe");
    QComboBox* CoB_Fallart = find<QComboBox>("CoB_Fallart");
    QComboBox* CoB_Fachabteilung = find<QComboBox>("CoB_Fachabteilung");
    QComboBox* CoB_Dringlich = find<QComboBox>("CoB_Dringlich");
    QComboBox* CoB_ASA = find<QComboBox>("CoB_ASA");
    QComboBox* CoB_Tracer = find<QComboBox>("CoB_Tracer");
    QComboBox* CoB_AVB1_Art = find<QComboBox>("CoB_AVB1_Art");
    QComboBox* CoB_AVB1_SG = find<QComboBox>("CoB_AVB1_SG");
    QComboBox* CoB_AVB1_ZP = find<QComboBox>("CoB_AVB1_ZP");
    QComboBox* CoB_AVB2_Art = find<QComboBox>("CoB_AVB2_Art");
    QComboBox* CoB_AVB2_SG = find<QComboBox>("CoB_AVB2_SG");
    QComboBox* CoB_AVB2_ZP = find<QComboBox>("CoB_AVB2_ZP");
    QComboBox* CoB_AVB3_Art = find<QComboBox>("CoB_AVB3_Art");
    QComboBox* CoB_AVB3_SG = find<QComboBox>("CoB_AVB3_SG");
    QComboBox* CoB_AVB3_ZP = find<QComboBox>("CoB_AVB3_ZP");
    QComboBox* CoB_Verlegung = find<QComboBox>("CoB_Verlegung");

    // These groups are also among those yesNoGroups returns, since that collects every TRadioGroup
    // below the window.
    TRadioGroup* RG_Herz = find<TRadioGroup>("RG_Herz");
    TRadioGroup* RG_AVB_vorh = find<TRadioGroup>("RG_AVB_vorh");
    TRadioGroup* RG_AWR = find<TRadioGroup>("RG_AWR");
    QGroupBox* GroupBox_AVB1 = find<QGroupBox>("GroupBox_AVB1");
    QGroupBox* GroupBox_AVB2 = find<QGroupBox>("GroupBox_AVB2");
    QGroupBox* GroupBox_AVB3 = find<QGroupBox>("GroupBox_AVB3");
    QPushButton* B_AVB2_Clear = find<QPushButton>("B_AVB2_Clear");
    QPushButton* B_AVB3_Clear = find<QPushButton>("B_AVB3_Clear");
};
