#include "ReportPrinter.h"

#include "PrivateFile.h"
#include "SurkError.h"
#include "SurkExport.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

const QString kChartResource = QStringLiteral("auswertung://diagramm");

QString esc(const QString& s) {
    return s.toHtmlEscaped();
}

QString cell(const QString& text, bool number = false) {
    return number ? QStringLiteral("<td align=\"right\">%1</td>").arg(esc(text))
                  : QStringLiteral("<td>%1</td>").arg(esc(text));
}

// The header row, repeated on every page the table runs over; each title with its share of
// the width in percent.
QString headerCells(const QList<std::pair<QString, int>>& titles) {
    QString s = QStringLiteral("<thead><tr>");
    for (const auto& [title, percent] : titles)
        s += QStringLiteral("<th bgcolor=\"#dddddd\" align=\"left\" width=\"%2%\">%1</th>")
                 .arg(esc(title))
                 .arg(percent);
    return s + QStringLiteral("</tr></thead>");
}

QString countRow(const QString& label, const MonthCounts& m, bool bold) {
    const auto n = [](qint64 v) { return QString::number(v); };
    QString row = QStringLiteral("<tr>") + cell(label) + cell(n(m.exported), true) + cell(n(m.notExported), true) +
                  cell(n(m.interrupted), true) + cell(n(m.total()), true) + QStringLiteral("</tr>");
    if (bold)
        row.replace(QStringLiteral("<td"), QStringLiteral("<td style=\"font-weight:bold\""));
    return row;
}

const char* const kTable =
    "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\" style=\"font-size:8pt\">";

// Where the open records' table starts a new page: before these body rows (counted from 1
// over every record's rows). Such a row repeats its record's number, name and date.
using PageStarts = QSet<int>;

QString openRecordsHeader() {
    return headerCells({{QStringLiteral("Datensatz"), 10},
                        {QStringLiteral("Name"), 15},
                        {QStringLiteral("Anästhesiedatum"), 18},
                        {QStringLiteral("Registerkarte"), 14},
                        {QStringLiteral("Problem"), 43}});
}

// The table of the open records, cut into one table per page before the rows pageStarts
// names; every row names its record when everyRowNamed is set (for measuring).
QString openRecordsTables(const QList<OpenRecord>& open, const PageStarts& pageStarts, bool everyRowNamed) {
    const QString table = QString::fromLatin1(kTable);
    QString h = pageStarts.contains(1)
                    ? QString(table).replace(QStringLiteral("<table "),
                                             QStringLiteral("<table style=\"page-break-before: always\" "))
                    : table;
    h += openRecordsHeader();
    int row = 0;
    for (const OpenRecord& r : open) {
        const QString name = r.vorname.isEmpty() ? r.name : r.name + QStringLiteral(", ") + r.vorname;
        const qsizetype rows = std::max<qsizetype>(1, r.findings.size());
        for (qsizetype i = 0; i < rows; ++i) {
            ++row;
            const bool newPage = row > 1 && pageStarts.contains(row);
            if (newPage)
                h += QStringLiteral("</table>") +
                     QString(table).replace(QStringLiteral("<table "),
                                            QStringLiteral("<table style=\"page-break-before: always\" ")) +
                     openRecordsHeader();
            const bool named = i == 0 || newPage || everyRowNamed;
            h += QStringLiteral("<tr>") + cell(named ? QString::number(r.id) : QString()) +
                 cell(named ? name : QString()) + cell(named ? r.anDatum : QString());
            if (r.findings.isEmpty())
                h += cell({}) + cell(QStringLiteral("Keine Probleme: kann abgeschlossen werden."));
            else
                h += cell(pageCaption(r.findings[i].page)) + cell(findingText(r.findings[i]));
            h += QStringLiteral("</tr>");
        }
    }
    return h + QStringLiteral("</table>");
}

QString reportHtml(const ReportContent& c, const PageStarts& pageStarts, bool everyRowNamed);

// The table of the open records in a laid-out document: the one whose header starts with
// "Datensatz".
QTextTable* openRecordsTable(const QTextDocument& doc) {
    QTextTable* found = nullptr;
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f);
            t && t->rows() > 1 &&
            t->cellAt(0, 0).firstCursorPosition().block().text() == QStringLiteral("Datensatz"))
            found = t;
    return found;
}

qreal rowTop(const QTextDocument& doc, const QTextTable* table, int row) {
    return doc.documentLayout()->blockBoundingRect(table->cellAt(row, 0).firstCursorPosition().block()).top();
}

// The rows before which the open records' table must start a new page so that no row is cut
// by a page break (Qt's layout would cut a row between two lines of a problem's text). The
// rows are measured in a copy of the document with every row naming its record (a row that
// repeats its record is never lower than that) and without pages, where one row follows the
// other without gaps; where the table starts comes from the copy laid out on pages.
PageStarts pageStartsOfOpenRecords(QTextDocument& measure, const ReportContent& c, const QSizeF& pageSize) {
    measure.setHtml(reportHtml(c, {}, true));
    measure.setPageSize(QSizeF(pageSize.width(), std::numeric_limits<qreal>::max() / 4));
    const QTextTable* table = openRecordsTable(measure);
    if (!table)
        return {};
    const int rows = table->rows();
    QList<qreal> tops;
    for (int r = 0; r < rows; ++r)
        tops << rowTop(measure, table, r);
    const QRectF whole = measure.documentLayout()->frameBoundingRect(const_cast<QTextTable*>(table));
    tops << whole.bottom();
    const qreal headerHeight = tops[1] - whole.top();

    measure.setPageSize(pageSize);
    const QRectF paged = measure.documentLayout()->frameBoundingRect(const_cast<QTextTable*>(table));
    const qreal pageHeight = pageSize.height();
    // A little room for rounding and the table's bottom border.
    const qreal usable = pageHeight * 0.985;
    qreal used = paged.top() - std::floor(paged.top() / pageHeight) * pageHeight + headerHeight;
    PageStarts starts;
    bool pageHasRows = false;
    for (int r = 1; r < rows; ++r) {
        const qreal height = tops[r + 1] - tops[r];
        if (used + height > usable && (pageHasRows || r == 1)) {
            starts.insert(r);
            used = headerHeight;
        }
        used += height;
        pageHasRows = true;
    }
    return starts;
}

} // namespace

QString reportHtml(const ReportContent& c) {
    return reportHtml(c, {}, false);
}

namespace {

QString reportHtml(const ReportContent& c, const PageStarts& pageStarts, bool everyRowNamed) {
    QString h = QStringLiteral("<html><body>");
    h += QStringLiteral("<h2>Übersicht nach Monaten</h2>");
    h += QString::fromLatin1(kTable) +
         headerCells({{QStringLiteral("Monat"), 24},
                      {QStringLiteral("Abgeschlossen und exportiert"), 19},
                      {QStringLiteral("Abgeschlossen, nicht exportiert"), 19},
                      {QStringLiteral("Unterbrochen"), 19},
                      {QStringLiteral("Gesamt"), 19}});
    for (const MonthCounts& m : c.summary.months)
        h += countRow(SurkPeriod::monthName(m.month) + u' ' + QString::number(m.year), m, false);
    h += countRow(QStringLiteral("Summe"), c.summary.sum, true);
    h += QStringLiteral("</table>");
    if (!c.chart.isNull())
        h += QStringLiteral("<p><img src=\"%1\" width=\"%2\"></p>").arg(kChartResource).arg(c.chartWidth);

    h += QStringLiteral("<h2>Offene Datensätze</h2>");
    if (c.open.isEmpty()) {
        h += QStringLiteral("<p>Keine unterbrochenen Datensätze im Zeitraum.</p>");
    } else {
        h += QStringLiteral(
                 "<p>%1 im Zeitraum, mit allen Problemen, die die Plausibilitätsprüfung findet.</p>")
                 .arg(c.open.size() == 1 ? QStringLiteral("1 unterbrochener Datensatz")
                                         : QStringLiteral("%1 unterbrochene Datensätze").arg(c.open.size()));
        h += openRecordsTables(c.open, pageStarts, everyRowNamed);
    }

    if (c.changesShown) {
        h += QStringLiteral("<h2>Änderungen</h2>");
        if (c.changes.isEmpty()) {
            h += QStringLiteral("<p>%1: keine Einträge im Protokoll.</p>").arg(esc(c.changesTitle));
        } else {
            h += QStringLiteral("<p>%1, die neueste Änderung zuerst (%2).</p>")
                     .arg(esc(c.changesTitle), c.changes.size() == 1
                                                   ? QStringLiteral("1 Eintrag")
                                                   : QStringLiteral("%1 Einträge").arg(c.changes.size()));
            h += QString::fromLatin1(kTable) +
                 headerCells({{QStringLiteral("Zeitpunkt"), 13},
                              {QStringLiteral("Benutzer"), 14},
                              {QStringLiteral("Arbeitsplatz"), 12},
                              {QStringLiteral("Aktion"), 9},
                              {QStringLiteral("Datensatz"), 8},
                              {QStringLiteral("Tabelle"), 9},
                              {QStringLiteral("Geänderte Felder (alt → neu)"), 35}});
            for (const ChangeLog::Entry& e : c.changes)
                h += QStringLiteral("<tr>") + cell(e.time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))) +
                     cell(ChangeLog::whoText(e)) + cell(ChangeLog::whereText(e)) +
                     cell(ChangeLog::actionText(e.action)) + cell(QString::number(e.recordId), true) +
                     cell(ChangeLog::tableText(e.table)) + cell(ChangeLog::valuesText(e)) +
                     QStringLiteral("</tr>");
            h += QStringLiteral("</table>");
        }
    }
    return h + QStringLiteral("</body></html>");
}

} // namespace

void printReport(QPagedPaintDevice& device, const ReportContent& c) {
    QTextDocument doc;
    // Laid out in the device's own resolution, so that fonts and tables keep their size.
    doc.documentLayout()->setPaintDevice(&device);
    QFont font(QStringLiteral("DejaVu Sans"), 9);
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    const qreal width = device.width();
    ReportContent sized = c;
    if (!c.chart.isNull()) {
        // The chart across nine tenths of the page. Image widths count in pixels of a 96 dpi
        // screen, which the layout scales to the device.
        sized.chartWidth = static_cast<int>(width * 0.9 * 96 / device.logicalDpiX());
        doc.addResource(QTextDocument::ImageResource, QUrl(kChartResource), c.chart);
    }
    doc.setHtml(reportHtml(sized));

    QPainter painter;
    if (!painter.begin(&device))
        throw SurkError(QStringLiteral("Der Bericht kann nicht ausgegeben werden (Drucker oder Datei nicht bereit)."));

    QFont headFont(QStringLiteral("DejaVu Sans"), 9);
    QFont titleFont(QStringLiteral("DejaVu Sans"), 12, QFont::Bold);
    const qreal line = QFontMetricsF(headFont, &device).height();
    const qreal titleLine = QFontMetricsF(titleFont, &device).height();
    const qreal headerHeight = titleLine + 2 * line + line;
    const qreal footerHeight = 2 * line;
    const QRectF body(0, headerHeight, width, device.height() - headerHeight - footerHeight);
    doc.setPageSize(body.size());
    // The open records' table cut into pages by rows, each page's first row naming its record.
    QTextDocument measure;
    measure.documentLayout()->setPaintDevice(&device);
    measure.setDefaultFont(font);
    measure.setDocumentMargin(0);
    if (!c.chart.isNull())
        measure.addResource(QTextDocument::ImageResource, QUrl(kChartResource), c.chart);
    if (const PageStarts starts = pageStartsOfOpenRecords(measure, sized, body.size()); !starts.isEmpty())
        doc.setHtml(reportHtml(sized, starts, false));
    const int pages = doc.pageCount();

    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            device.newPage();
        painter.setFont(titleFont);
        painter.drawText(QRectF(0, 0, width, titleLine), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("SURK QZ3 – Auswertung"));
        painter.setFont(headFont);
        painter.drawText(QRectF(0, 0, width, titleLine), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Erstellt am %1").arg(c.created.toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
        painter.drawText(QRectF(0, titleLine, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Einrichtungs-ID: %1").arg(c.facilityId));
        painter.drawText(QRectF(0, titleLine + line, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Zeitraum: %1").arg(c.period));
        painter.drawLine(QPointF(0, titleLine + 2.4 * line), QPointF(width, titleLine + 2.4 * line));
        painter.drawText(QRectF(0, device.height() - line, width, line), Qt::AlignHCenter | Qt::AlignVCenter,
                         QStringLiteral("Seite %1 von %2").arg(i + 1).arg(pages));

        painter.save();
        painter.translate(body.left(), body.top() - i * body.height());
        doc.drawContents(&painter, QRectF(0, i * body.height(), body.width(), body.height()));
        painter.restore();
    }
    painter.end();
}

void writeReportPdf(const QString& file, const ReportContent& c) {
    const QString failed =
        QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(file));
    // The report names patients: the file is the user's alone, and goes again when it could
    // not be written completely.
    QFile out(file);
    if (!PrivateFile::open(out, QIODevice::WriteOnly | QIODevice::Truncate))
        throw SurkError(failed + QStringLiteral("\r\n") + out.errorString());
    const auto removePartial = [&] {
        out.close();
        if (QFileInfo(file).isFile())
            QFile::remove(file);
    };
    QPdfWriter pdf(&out);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    pdf.setResolution(300);
    pdf.setTitle(QStringLiteral("SURK QZ3 – Auswertung: %1").arg(c.period));
    pdf.setCreator(QStringLiteral("SURK QZ3 – Erfassung"));
    try {
        printReport(pdf, c);
    } catch (const SurkError&) {
        removePartial();
        throw SurkError(failed);
    }
    if (!out.flush() || out.error() != QFileDevice::NoError) {
        const QString reason = out.errorString();
        removePartial();
        throw SurkError(failed + QStringLiteral("\r\n") + reason);
    }
}
