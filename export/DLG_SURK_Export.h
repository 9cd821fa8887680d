#pragma once

#include "SurkExport.h"

#include <QDate>
#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TDataModule_QZ3;
class TVELKEdit;

// Choice of the export period and mode, and the export run itself. Created once; keeps its
// state between openings.
class TSURK_Export_Dlg : public QDialog, private TExportProgress {
    Q_OBJECT
public:
    // dm null means the program's data module at the time of an export.
    explicit TSURK_Export_Dlg(TDataModule_QZ3* dm = nullptr, QWidget* parent = nullptr);
    ~TSURK_Export_Dlg() override;

    // Sets the year (running the year change when it changes the shown year), takes the
    // site's facility id and shows the dialog modally.
    void open(int year, const QString& einrId);
    using QDialog::open;
    // The same without the modal loop; for callers that show it themselves.
    void prepare(int year, const QString& einrId);

    QDate periodStart() const { return m_periodStart; }
    QDate periodEnd() const { return m_periodEnd; }
    const QString& periodTag() const { return m_periodTag; }
    const QString& einrId() const { return m_einrId; }

    // The export log every run that writes a file is appended to (ExportLog); empty: none.
    QString exportLogFile;

    // Without the right to register exports only the test run is offered: "Testlauf" stays
    // ticked and disabled, and why is its tooltip. Empty offers both.
    void refuseRealRun(const QString& why);

    // The export run's line writer, and a hook around its statement runner (it gets the
    // statement and the runner the run would use); tests set them.
    TSurkExporter::LineWriter writeLine;
    std::function<void(const SurkExport::RegistrationStatement&, const TSurkExporter::StatementRunner&)>
        aroundStatement;

    // Handlers, named after the control and the event.
    void RB_1QuartalClick() { coarseClick(SurkPeriod::Quartal1); }
    void RB_2QuartalClick() { coarseClick(SurkPeriod::Quartal2); }
    void RB_3QuartalClick() { coarseClick(SurkPeriod::Quartal3); }
    void RB_4QuartalClick() { coarseClick(SurkPeriod::Quartal4); }
    void RB_1HalbjahrClick() { coarseClick(SurkPeriod::Halbjahr1); }
    void RB_2HalbjahrClick() { coarseClick(SurkPeriod::Halbjahr2); }
    void RB_JahrClick() { coarseClick(SurkPeriod::Jahr); }
    void SpinEdit_JahrChange();
    void CB_VonChange();
    void CB_BisChange();
    void B_RB_ResetClick();
    void Button_FreischaltenClick();
    void B_ZeitraumOKClick();
    void B_ZeitraumOK_2Click();
    // Leaving an individual date field applies the individual period (the field's own leave
    // has just checked it).
    void VELKEdit_VonExit() { applyIndividual(); }
    void VELKEdit_BisExit() { applyIndividual(); }
    void B_ExportClick();
    void B_BrowserClick();
    void CB_TestlaufClick();
    void FormShow();

    QGroupBox* GroupBox_Grob;
    QRadioButton* RB_1Quartal;
    QRadioButton* RB_2Quartal;
    QRadioButton* RB_3Quartal;
    QRadioButton* RB_4Quartal;
    QRadioButton* RB_1Halbjahr;
    QRadioButton* RB_2Halbjahr;
    QRadioButton* RB_Jahr;
    QSpinBox* SpinEdit_Jahr;
    QPushButton* B_RB_Reset;

    QGroupBox* GroupBox_Fein;
    QComboBox* CB_Von;
    QComboBox* CB_Bis;
    TVELKEdit* LeiEdit_Von;
    TVELKEdit* LeiEdit_Bis;
    QPushButton* B_ZeitraumOK;
    QLineEdit* Edit_Zeitraum;

    QGroupBox* GroupBox_Individ;
    TVELKEdit* VELKEdit_Von;
    TVELKEdit* VELKEdit_Bis;
    QPushButton* Button_Freischalten;
    QPushButton* B_ZeitraumOK_2;

    QGroupBox* GroupBox_ExpModus;
    QRadioButton* RB_Exp_NoneExport;
    QRadioButton* RB_Exp_AllExport;
    QRadioButton* RB_Exp_IsExport;

    QLineEdit* Edit_Exp_F_Name;
    QPushButton* B_Browser;
    QCheckBox* CB_Testlauf;
    QPushButton* B_Export;
    QLabel* Label_ProgressBar;
    QProgressBar* ProgressBar1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void start(const QString& caption, int maximum) override;
    void step() override;
    void setPosition(int position) override;
    void finish() override;
    // Lets the progress be painted: now, or when it was last painted a while ago.
    void paintProgress(bool now);

    void build();
    void coarseClick(SurkPeriod::CoarseChoice choice);
    // The fine end from the month list, for the year of SpinEdit_Jahr.
    void setFineEnd(int month);
    // Applies a period read from two date fields; applyToIndividual for the fine fields.
    void applyRange(TVELKEdit* from, TVELKEdit* to, bool fine);
    void applyIndividual();
    // The leave check of the individual date fields before their dates are used; a field in
    // focus applies its period on the way (its leave reaction). False when one refused.
    bool commitDateFields();
    void setPeriodTag(const QString& tag);
    void setCoarseEnabled(bool fineLists, bool fineButton, bool individual);
    // Shows months in the lists without running their handlers (from -2 leaves CB_Von).
    void setMonths(int from, int to);
    QRadioButton* coarseButton(SurkPeriod::CoarseChoice choice) const;
    QString yearText() const;

    TDataModule_QZ3* m_dm;
    QButtonGroup* m_coarseGroup;
    // The coarse choice pressed while it was already made: its click applies it again.
    QAbstractButton* m_pressedChosen = nullptr;
    // The month list whose change has just been applied: its activation follows.
    QComboBox* m_monthChanged = nullptr;
    QDate m_periodStart;
    QDate m_periodEnd;
    QString m_periodTag;
    QString m_einrId;
    int m_individualApplied = 0; // counts applications of the individual period
    QElapsedTimer m_paintClock;
};
