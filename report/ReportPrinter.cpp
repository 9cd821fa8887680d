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
#include <QTextDocument>
#include <QUrl>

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

} // namespace

QString reportHtml(const ReportContent& c) {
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
        h += QStringLiteral("<p>%1 unterbrochene Datensätze im Zeitraum, mit allen Problemen, die die "
                            "Plausibilitätsprüfung findet.</p>")
                 .arg(c.open.size());
        h += QString::fromLatin1(kTable) +
             headerCells({{QStringLiteral("Datensatz"), 10},
                          {QStringLiteral("Name"), 15},
                          {QStringLiteral("Anästhesiedatum"), 18},
                          {QStringLiteral("Registerkarte"), 14},
                          {QStringLiteral("Problem"), 43}});
        for (const OpenRecord& r : c.open) {
            const QString name = r.vorname.isEmpty() ? r.name : r.name + QStringLiteral(", ") + r.vorname;
            if (r.findings.isEmpty()) {
                h += QStringLiteral("<tr>") + cell(QString::number(r.id)) + cell(name) + cell(r.anDatum) + cell({}) +
                     cell(QStringLiteral("Keine Probleme: kann abgeschlossen werden.")) + QStringLiteral("</tr>");
                continue;
            }
            bool first = true;
            for (const CheckOutcome& f : r.findings) {
                h += QStringLiteral("<tr>") + cell(first ? QString::number(r.id) : QString()) +
                     cell(first ? name : QString()) + cell(first ? r.anDatum : QString()) +
                     cell(pageCaption(f.page)) + cell(findingText(f)) + QStringLiteral("</tr>");
                first = false;
            }
        }
        h += QStringLiteral("</table>");
    }

    if (c.changesShown) {
        h += QStringLiteral("<h2>Änderungen</h2>");
        if (c.changes.isEmpty()) {
            h += QStringLiteral("<p>%1: keine Einträge im Protokoll.</p>").arg(esc(c.changesTitle));
        } else {
            h += QStringLiteral("<p>%1, die neueste Änderung zuerst (%2 Einträge).</p>")
                     .arg(esc(c.changesTitle))
                     .arg(c.changes.size());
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
