/*
 * Builds the German wording for masked fields. describeMaskFormat turns a mask record into a
 * format text, and the refusal functions turn numbers, months, characters and that format into the
 * hints shown when input is refused. Numbers go through one German-locale formatter, so bounds
 * read alike in descriptions and in refusals. The refusals that embed the format fall back to a
 * generic sentence when describeMaskFormat is empty.
 */
#include "MaskDescription.h"

#include "VELKMaske.h"

#include <QLocale>

namespace {

// German decimal comma, no thousands grouping and up to 15 significant digits with 'g', so 2160
// stays "2160" and 1.5 becomes "1,5".
QString number(double value) {
    QLocale german(QLocale::German, QLocale::Germany);
    german.setNumberOptions(QLocale::OmitGroupSeparator);
    return german.toString(value, 'g', 15);
}

// Both bounds belong to the allowed range.
QString bounds(const TMaskeRecord& mask) {
    // A bound counts only when HasMinimum or HasMaximum say so: both give " von 1 bis 2160", so an
    // integer mask reads "ganze Zahl von 1 bis 2160"; neither gives an empty text and only the
    // kind is named.
    if (mask.HasMinimum() && mask.HasMaximum())
        return QStringLiteral(" von %1 bis %2").arg(number(mask.Minimum()), number(mask.Maximum()));
    if (mask.HasMinimum())
        return QStringLiteral(" ab %1").arg(number(mask.Minimum()));
    if (mask.HasMaximum())
        return QStringLiteral(" bis %1").arg(number(mask.Maximum()));
    return {};
}

} // namespace

QString describeMaskFormat(const TMaskeRecord* mask) {
    if (!mask)
        return {};
    // Date, time and timestamp kinds take the partial mask of their layout, text takes its own
    // partial mask, integer and real are put into words with their bounds, and any other kind
    // gives nothing.
    switch (mask->Kind()) {
    case mkDate:
    case mkTime:
    case mkTimeStamp:
        // Without a partial mask the field follows its kind's built-in template.
        return mask->Layout().PartialMask();
    case mkInteger:
        return QStringLiteral("ganze Zahl") + bounds(*mask);
    case mkReal:
        return QStringLiteral("Zahl") + bounds(*mask);
    case mkText:
        return mask->PartialMask();
    default:
        return {};
    }
}

namespace refusal {

namespace {

QString monthName(long long month) {
    static const char* const names[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    // A number outside 1..12 is shown as digits instead of indexing past the table.
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString::number(month);
}

// A character as the hint shows it: a control character by its code.
QString shown(QChar c) {
    // Control characters, DEL included, have no visible shape and are named by their decimal code;
    // anything else stands in German quotes.
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
        return QStringLiteral("Steuerzeichen %1").arg(c.unicode());
    return QStringLiteral("„%1“").arg(c);
}

} // namespace

QString noSuchDay(long long day) {
    return QStringLiteral("Tag %1 gibt es nicht").arg(day);
}

QString noSuchMonth(long long month) {
    return QStringLiteral("Monat %1 gibt es nicht").arg(month);
}

QString dayNotInMonth(long long day, long long month) {
    return QStringLiteral("Tag %1 gibt es im %2 nicht").arg(day).arg(monthName(month));
}

QString noLeapDay(long long year) {
    return QStringLiteral("Den 29. Februar gibt es %1 nicht").arg(year);
}

QString noSuchHour(long long hours) {
    return QStringLiteral("Stunde %1 gibt es nicht").arg(hours);
}

QString noSuchMinute(long long minutes) {
    return QStringLiteral("Minute %1 gibt es nicht").arg(minutes);
}

QString noSuchSecond(long long seconds) {
    return QStringLiteral("Sekunde %1 gibt es nicht").arg(seconds);
}

QString atMost(double value) {
    return QStringLiteral("Höchstens %1").arg(number(value));
}

QString atLeast(double value) {
    return QStringLiteral("Mindestens %1").arg(number(value));
}

QString fieldFull(const TMaskeRecord& mask) {
    const QString format = describeMaskFormat(&mask);
    // This and the next two texts fall back to a sentence without a format when describeMaskFormat
    // is empty, as it is for kinds it does not describe.
    return format.isEmpty() ? QStringLiteral("Das Feld ist voll")
                            : QStringLiteral("Das Feld ist voll (%1)").arg(format);
}

QString atMostChars(int count) {
    return QStringLiteral("Höchstens %1 Zeichen").arg(count);
}

QString expected(const TMaskeRecord& mask) {
    const QString format = describeMaskFormat(&mask);
    return format.isEmpty() ? QStringLiteral("Diese Eingabe passt hier nicht")
                            : QStringLiteral("Erwartet: %1").arg(format);
}

QString doesNotFit(QChar c, const TMaskeRecord& mask) {
    const QString format = describeMaskFormat(&mask);
    return format.isEmpty() ? QStringLiteral("%1 passt hier nicht").arg(shown(c))
                            : QStringLiteral("%1 passt nicht: %2").arg(shown(c), format);
}

QString cannotStore(QChar c) {
    return QStringLiteral("%1 kann nicht gespeichert werden").arg(shown(c));
}

} // namespace refusal
