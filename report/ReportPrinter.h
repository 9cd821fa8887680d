#pragma once

#include "ChangeLogData.h"
#include "ReportData.h"

#include <QDateTime>
#include <QImage>
#include <QString>

class QPagedPaintDevice;

// What goes on paper: the summary of the period and its open records.
struct ReportContent {
    QString facilityId;
    QString period; // the period's description
    QDateTime created;
    PeriodSummary summary;
    QList<OpenRecord> open;
    QImage chart; // the summary's chart; none when null
    int chartWidth = 600; // its width on the page, in pixels of a 96 dpi screen
    // The page "Änderungen" as shown, when the database keeps a log the user may read.
    bool changesShown = false;
    QString changesTitle;
    QList<ChangeLog::Entry> changes;
};

// The document as HTML, German headings.
QString reportHtml(const ReportContent& content);

// Lays the report out on the pages of device (a printer or a PDF writer). Every page has the
// header with the title, the facility id and the period, and the footer "Seite n von m".
// Throws SurkError when the device cannot be painted on.
void printReport(QPagedPaintDevice& device, const ReportContent& content);

// The report as a PDF file (A4). Throws SurkError when the file cannot be written.
void writeReportPdf(const QString& file, const ReportContent& content);
