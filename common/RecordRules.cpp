/*
 * Builds the SQL condition and parameters that select records of a period, and the test for
 * characters that break export fields.
 */
#include "RecordRules.h"

#include <algorithm>

namespace RecordRules {

bool breaksField(QChar c) {
    // Narrower than fieldtext::isControl: C1 characters 0x80 to 0x9f do not count here.
    return c == u';' || c.unicode() < 0x20 || c.unicode() == 0x7f;
}

bool breaksField(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return breaksField(c); });
}

QString periodCondition(const QString& c) {
    // CASE evaluates lazily, so the integer cast of the year only meets four digits. The
    // key "JJJJMMTT" of a valid date compares like the date itself.
    const QString day = QStringLiteral("SUBSTRING(%1 FROM 1 FOR 2)").arg(c);
    const QString month = QStringLiteral("SUBSTRING(%1 FROM 4 FOR 2)").arg(c);
    const QString yearText = QStringLiteral("SUBSTRING(%1 FROM 7 FOR 4)").arg(c);
    const QString year = QStringLiteral("CAST(%1 AS INTEGER)").arg(yearText);
    const QString lastDay =
        QStringLiteral(
            "CASE %1 WHEN '02' THEN CASE WHEN MOD(%2, 4) = 0 AND (MOD(%2, 100) <> 0 OR MOD(%2, 400) = 0) "
            "THEN '29' ELSE '28' END WHEN '04' THEN '30' WHEN '06' THEN '30' WHEN '09' THEN '30' "
            "WHEN '11' THEN '30' ELSE '31' END")
            .arg(month, year);
    // For "05.03.2024" the key is "20240305". For "29.02.2023", MOD(2023, 4) <> 0 makes the last
    // day '28', so the day test fails, the inner CASE yields NULL, and BETWEEN is not true.
    return QStringLiteral(
               "(CASE WHEN %1 SIMILAR TO '[0-9]{2}.[0-9]{2}.[0-9]{4}' THEN "
               "CASE WHEN %2 BETWEEN '01' AND '12' AND %3 BETWEEN '01' AND %4 THEN %5 || %2 || %3 END "
               "END) BETWEEN ? AND ?")
        .arg(c, month, day, lastDay, yearText);
}

QVariantList periodParams(const QDate& start, const QDate& end) {
    const QString key = QStringLiteral("yyyyMMdd");
    // yyyyMMdd has the same order as the key built in SQL, so text comparison orders by date.
    return {start.toString(key), end.toString(key)};
}

} // namespace RecordRules
