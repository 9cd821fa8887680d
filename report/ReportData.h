#pragma once

#include "CheckDatensatz.h"

#include <QDate>
#include <QList>
#include <QString>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

// What the "Auswertung" window shows of a period, read from the database. The anaesthesia
// date that places a record in a period is the master row's AN_DATUM, which the capture
// window shows and copies into the data row.

// Records of one month by status.
struct MonthCounts {
    int year = 0;
    int month = 0;
    qint64 exported = 0;    // completed and exported
    qint64 notExported = 0; // completed, not yet exported
    qint64 interrupted = 0; // IS_CHECHKED = 0, exported earlier or not
    qint64 total() const { return exported + notExported + interrupted; }
};

// Every month of the period, first to last, also those without records; the sums last.
struct PeriodSummary {
    QList<MonthCounts> months;
    MonthCounts sum;
};

// Counts by SQL aggregates: the database groups the records of the period's years by their
// date text, and the few groups are placed into months here. A date text that is no calendar
// date "TT.MM.JJJJ" belongs to no period, as in the export.
PeriodSummary summarize(fb::Attachment& att, fb::Transaction& tra, const QDate& start, const QDate& end);

// An interrupted record with every problem the plausibility check finds in it.
struct OpenRecord {
    int id = 0;
    QString name;
    QString vorname;
    QString anDatum;
    bool exportedBefore = false;
    QList<CheckOutcome> findings;
};

// The interrupted records whose anaesthesia date lies in the period, by id; each record's
// rows turned into the check's input as the capture window would give it (RecordValue::checkInput).
QList<OpenRecord> openRecords(fb::Attachment& att, fb::Transaction& tra, const QDate& start, const QDate& end);

// A record with a date that cannot be right.
struct DateProblem {
    int id = 0;
    QString name;
    QString vorname;
    QString gebDatum;
    QString anDatum;
    QString status; // "unterbrochen", "abgeschlossen" or "exportiert"
    QStringList problems;
};

// Records of the whole database whose anaesthesia date is missing, no calendar date or later
// than today, whose birth date is no calendar date or lies after the anaesthesia date, or
// whose dates have the year 0001 (written by older versions), by id. Dates in no period are
// found too, so they are listed whatever period is chosen.
QList<DateProblem> dateProblems(fb::Attachment& att, fb::Transaction& tra, const QDate& today);

// The calendar date of a date text "TT.MM.JJJJ" (trimmed); invalid for anything else.
QDate parseDateText(const QString& text);

// A finding as one line: the kind of the check's message ("Syntax-Fehler" or
// "Logischer-Fehler"), then its own text with the line breaks as blanks.
QString findingText(const CheckOutcome& finding);

// The caption of a record tab named by a finding ("TabSh_Daten_01" gives "Daten (1)").
QString pageCaption(const QString& pageName);
