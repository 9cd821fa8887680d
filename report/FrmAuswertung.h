#pragma once

#include "ReportPrinter.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <optional>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class ChangeLogPage;
class TDataModule_QZ3;
class TVELKEdit;

// The "Auswertung" window for the QA officer: how a period stands month by month, every
// problem of its interrupted records, records with impossible dates, the export log, and
// the print of summary and open records. Created once; keeps the period between openings.
class TFrmAuswertung : public QDialog {
    Q_OBJECT
public:
    // A record to open for "Ändern": its id, the record tab to bring to the front and the
    // control to focus (either may be empty).
    struct Target {
        int id = 0;
        QString page;
        QString focus;
    };

    // dm null means the program's data module.
    explicit TFrmAuswertung(TDataModule_QZ3* dm = nullptr, QWidget* parent = nullptr);
    ~TFrmAuswertung() override;

    // Reads everything afresh for the facility id and shows the window modally. Returns the
    // record the user chose to change (double click or Enter), if any.
    std::optional<Target> open(const QString& einrId);
    // The same without the modal loop.
    void prepare(const QString& einrId);
    // "Verlauf": the window on the page "Änderungen" with the log of one record.
    std::optional<Target> openHistory(const QString& einrId, int recordId);

    // Where the export dialog logs its runs (ExportLog); empty: none shown.
    QString exportLogFile;

    // The period as chosen: start, end, description and the tag for file names.
    QDate periodStart() const { return m_start; }
    QDate periodEnd() const { return m_end; }
    const QString& periodDescription() const { return m_description; }

    const PeriodSummary& summary() const { return m_summary; }
    const QList<OpenRecord>& openRecordList() const { return m_open; }
    const std::optional<Target>& chosen() const { return m_chosen; }

    // Everything the print holds, with the chart drawn for paper.
    ReportContent content() const;

    // Handlers.
    void SpinEdit_JahrChange();
    void CoB_ZeitraumChange();
    void B_UebernehmenClick();
    void B_DruckenClick();
    void B_PdfClick();
    // Opens the record of an item of "Offene Datensätze" or "Unplausible Datumsangaben".
    void openItem(const QTreeWidgetItem* item);
    void openDateProblem(int row);

    QSpinBox* SpinEdit_Jahr;
    QComboBox* CoB_Zeitraum;
    TVELKEdit* VELKEdit_Von;
    TVELKEdit* VELKEdit_Bis;
    QPushButton* B_Uebernehmen;
    QLabel* Label_Zeitraum;
    QTabWidget* Tabs;
    QTableWidget* Grid_Uebersicht;
    QChartView* Chart_Uebersicht;
    QTreeWidget* Tree_Offen;
    QPlainTextEdit* Text_Meldung;
    QTableWidget* Grid_Datum;
    QLabel* Label_Protokoll;
    QTableWidget* Grid_Protokoll;
    ChangeLogPage* Page_Aenderungen;
    QPushButton* B_Drucken;
    QPushButton* B_Pdf;
    QPushButton* B_Schliessen;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void setPeriod(const QDate& start, const QDate& end, const QString& description, const QString& tag);
    // The period of the year and choice shown, unless the choice is "Individuell".
    void applyChoice();
    void loadPeriod();
    void loadDateProblems();
    void loadExportLog();
    void loadChanges();
    void fillSummary();
    void fillOpen();
    void choose(const Target& target);
    TDataModule_QZ3& dm() const;

    TDataModule_QZ3* m_dm;
    QString m_einrId;
    QDate m_start;
    QDate m_end;
    QString m_description;
    QString m_tag;
    PeriodSummary m_summary;
    QList<OpenRecord> m_open;
    QList<DateProblem> m_dateProblems;
    bool m_datesLoaded = false;
    std::optional<Target> m_chosen;
};

// The stacked bar chart of a summary: per month the completed and exported, the completed
// and not exported and the interrupted records.
QChart* makeSummaryChart(const PeriodSummary& summary);
