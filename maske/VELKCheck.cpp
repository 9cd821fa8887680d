/*
 * Judges and completes what is typed into masked fields. The Check...Prefix functions test every
 * beginning of a text, so a refusal falls on the first character that makes the value impossible.
 * The Complete... functions take the text up to the caret, read the parts of the date or time
 * layout, refuse impossible values with a text in why, and rebuild that head with separators and
 * formatted parts while keeping the tail after the caret. CheckNumber and CheckCharacters judge
 * numbers and free text, and TMaskeRecord::Validate picks the routine by the mask's kind.
 */
#include "VELKCheck.h"

#include "MaskDescription.h"
#include "VELKMaske.h"
#include "VELKMaskeIntern.h"

#include <QStringList>

using namespace maskeintern;

// Gregorian rule: 2012 and 2000 are leap years, 2011 and 1900 are not.
bool LeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

namespace {

bool isShortMonth(long long month) {
    return month == 4 || month == 6 || month == 9 || month == 11;
}

bool hasDoubled(QStringView s, QChar c) {
    for (qsizetype i = 1; i < s.size(); ++i)
        if (s[i] == c && s[i - 1] == c)
            return true;
    return false;
}

// Shared start of the date and time steps: the last character, the first character and no
// separator twice in a row.
bool plausibleShape(QStringView s, QChar c) {
    // s is never empty here, since everyPrefix passes prefixes of at least one character. A prefix
    // may end in a digit or a separator, may not start with a separator and never holds two in a
    // row, so "1..2" fails at its third character.
    const QChar last = s.back();
    if (!isDigit(last) && last != c)
        return false;
    if (s.front() == c)
        return false;
    return !hasDoubled(s, c);
}

bool dateStep(QStringView s, QChar c) {
    if (!plausibleShape(s, c))
        return false;
    const qsizetype first = s.indexOf(c);
    // No separator yet: the digits typed so far are the day, so 31 passes and 32 fails.
    if (first < 0)
        return digitsValue(s) < 32;
    const long long day = digitsValue(s.left(first));
    const qsizetype second = s.indexOf(c, first + 1);
    if (second < 0) {
        const QStringView month = s.mid(first + 1);
        if (month.isEmpty())
            return true;
        const long long m = digitsValue(month);
        // Only day and month are known, so the month's length is checked without a year: "31.04"
        // fails because April has 30 days, "30.02" because February has at most 29.
        if (m > 12)
            return false;
        if (m == 2 && day > 29)
            return false;
        if (isShortMonth(m) && day > 30)
            return false;
        return true;
    }
    const long long m = digitsValue(s.mid(first + 1, second - first - 1));
    // With the year present the same month limits hold; day >= 30 is the same as day > 29.
    if (m == 2 && day >= 30)
        return false;
    if (isShortMonth(m) && day >= 31)
        return false;
    const QStringView year = s.mid(second + 1);
    if (year.isEmpty())
        return true;
    // A third separator or a fifth year digit is refused; only a complete four-digit year decides
    // the leap day, so "29.02.201" still passes and "29.02.2011" fails.
    if (year.contains(c) || year.size() > 4)
        return false;
    if (year.size() == 4 && m == 2 && day == 29 && !LeapYear(static_cast<int>(digitsValue(year))))
        return false;
    return true;
}

bool timeStep(QStringView s, QChar c) {
    if (!plausibleShape(s, c))
        return false;
    const qsizetype first = s.indexOf(c);
    // Hours alone may reach 24; with 24 every later part must be 0, so "24:00" passes and "24:01"
    // fails.
    if (first < 0)
        return digitsValue(s) <= 24;
    const long long hours = digitsValue(s.left(first));
    const qsizetype second = s.indexOf(c, first + 1);
    if (second < 0) {
        const QStringView minutes = s.mid(first + 1);
        if (minutes.isEmpty())
            return true;
        const long long m = digitsValue(minutes);
        return m < 60 && (hours < 24 || m == 0);
    }
    const long long m = digitsValue(s.mid(first + 1, second - first - 1));
    if (m > 59 || (hours >= 24 && m != 0))
        return false;
    const QStringView seconds = s.mid(second + 1);
    if (seconds.isEmpty())
        return true;
    if (seconds.contains(c))
        return false;
    const long long sec = digitsValue(seconds);
    return sec <= 59 && (hours < 24 || sec == 0);
}

template <class Step> bool everyPrefix(const QString& s, Step step) {
    // An empty text has no prefix and passes.
    for (qsizetype i = 1; i <= s.size(); ++i)
        if (!step(QStringView(s).left(i)))
            return false;
    return true;
}

bool belowLower(double v, const TMaskBound& lower) {
    // An inactive bound never refuses.
    return lower.Active && v < lower.Value;
}
bool aboveUpper(double v, const TMaskBound& upper) {
    return upper.Active && v > upper.Value;
}

// Runs step on every beginning of the trimmed text, each trimmed again.
// Sets why when it is wanted; returns false, the refusal.
bool refuse(QString* why, const QString& reason) {
    if (why)
        *why = reason;
    return false;
}

template <class Step> bool everyTrimmedPrefix(const QString& text, Step step) {
    // A prefix that trims to nothing is skipped; in "1 2" the second prefix is judged as "1"
    // again.
    const QString t = trimmed(text);
    for (qsizetype i = 1; i <= t.size(); ++i) {
        const QString p = trimmed(t.left(i));
        if (!p.isEmpty() && !step(p))
            return false;
    }
    return true;
}

} // namespace

bool CheckDatePrefix(const QString& text, QChar dateSeparator) {
    return everyPrefix(text, [&](QStringView s) { return dateStep(s, dateSeparator); });
}

bool CheckTimePrefix(const QString& text, QChar timeSeparator) {
    return everyPrefix(text, [&](QStringView s) { return timeStep(s, timeSeparator); });
}

bool CheckTimeStampPrefix(const QString& text, QChar timeSeparator, QChar dateSeparator) {
    // Not judged prefix by prefix itself: a complete value holds the blank between its
    // components, which neither component check would let pass on its own.
    if (text.isEmpty())
        return true;
    // A text holding only one kind of separator is a single component: "14:3" is checked as a time
    // prefix, "12.03" as a date prefix.
    if (!text.contains(timeSeparator))
        return CheckDatePrefix(text, dateSeparator);
    if (!text.contains(dateSeparator))
        return CheckTimePrefix(text, timeSeparator);
    const QString t = trimmed(text);
    qsizetype split = 0;
    // The first component is the leading run of digits and separators; the one character after it,
    // the split, is skipped and the rest is the second component. For "12.03.2010 14:3" the run is
    // "12.03.2010" and the rest "14:3"; with nothing after the run the second component is empty
    // and passes.
    while (split < t.size() &&
           (isDigit(t.at(split)) || t.at(split) == timeSeparator || t.at(split) == dateSeparator))
        ++split;
    const QString first = t.left(split);
    const QString second = split < t.size() ? t.mid(split + 1) : QString();
    // The order follows whichever separator comes first, so "14:30 12.03" puts the date second.
    const bool dateFirst = t.indexOf(dateSeparator) < t.indexOf(timeSeparator);
    const QString& date = dateFirst ? first : second;
    const QString& time = dateFirst ? second : first;
    return CheckDatePrefix(trimmed(date), dateSeparator) && CheckTimePrefix(trimmed(time), timeSeparator);
}

bool CheckIntegerPrefix(const QString& text, const TMaskBound& lower, const TMaskBound& upper, QString* why) {
    return everyTrimmedPrefix(text, [&](const QString& p) {
        // A sign alone is the start of a number and passes.
        if (p == u"+" || p == u"-")
            return true;
        const auto v = readInt(p);
        if (!v)
            return refuse(why, QStringLiteral("Nur eine ganze Zahl"));
        if (belowLower(*v, lower))
            return refuse(why, refusal::atLeast(lower.Value));
        if (aboveUpper(*v, upper))
            return refuse(why, refusal::atMost(upper.Value));
        return true;
    });
}

bool CheckRealPrefix(const QString& text, const TMaskBound& lower, const TMaskBound& upper,
                     QChar decimalSeparator, QString* why) {
    const QString notANumber = QStringLiteral("Nur eine Zahl");
    return everyTrimmedPrefix(text, [&](const QString& p) {
        const QChar last = p.back();
        // Only a sign, a digit or the decimal separator may end a prefix, so a letter is refused
        // where it is typed.
        if (!(last == u'+' || last == u'-' || isDigit(last) || last == decimalSeparator))
            return refuse(why, notANumber);
        // A lone "-" is refused only against an active positive lower bound, where no negative
        // value could fit; a lone "+" only against an active negative upper bound.
        if (p == u"-")
            return !(lower.Active && lower.Value > 0) || refuse(why, refusal::atLeast(lower.Value));
        if (p == u"+")
            return !(upper.Active && upper.Value < 0) || refuse(why, refusal::atMost(upper.Value));
        if (p.count(decimalSeparator) > 1)
            return refuse(why, notANumber);
        // Each sign may occur once and only in front: "1-2", "--" and "+-" are refused.
        for (QChar sign : {QChar(u'+'), QChar(u'-')}) {
            const qsizetype at = p.indexOf(sign);
            if (at > 0 || (at == 0 && p.lastIndexOf(sign) != 0))
                return refuse(why, notANumber);
        }
        // A prefix that readReal cannot read passes this step without a bound check.
        const auto v = readReal(p, LocaleDecimalSeparator());
        if (!v)
            return true;
        if (belowLower(*v, lower))
            return refuse(why, refusal::atLeast(lower.Value));
        if (aboveUpper(*v, upper))
            return refuse(why, refusal::atMost(upper.Value));
        return true;
    });
}

namespace {

void splitHead(const QString& text, int caret, QString& head, QString& tail) {
    // A negative caret stands for the whole text; otherwise caret is the index of the head's last
    // character, so "12.03" with caret 2 splits into "12." and "03".
    if (caret < 0) {
        head = text;
        tail.clear();
    } else {
        head = text.left(caret + 1);
        tail = text.mid(caret + 1);
    }
}

// The raw digits of a part as the user typed them, without zero-filling or century.
QString rawPart(const QString& head, int pos, int width, QChar separator, int digits) {
    // pos is 1-based. The piece stops at a separator, and its number is written back with as many
    // digits as were typed, so "05" stays "05" instead of becoming "5"; a piece that is not a
    // number comes back as it is.
    QString piece = head.mid(pos - 1, width);
    const qsizetype cut = piece.indexOf(separator);
    if (cut >= 0)
        piece.truncate(cut);
    const auto v = readInt(piece);
    if (!v)
        return piece;
    return QString::number(*v).rightJustified(digits, u'0');
}

// Puts the completed parts together again: a piece after a digit gets the separator first.
class Rebuilder {
public:
    Rebuilder(const TMaskeRecord& mask, QChar separator) : m_mask(mask), m_sep(separator) {
        // Starts from what AppendFixedChars puts in, so the mask's fixed characters are kept.
        mask.AppendFixedChars(m_text);
    }
    void append(const QString& piece) {
        if (piece.isEmpty())
            return;
        // A separator goes in only after a digit, so two parts never run together and a text
        // already ending in a separator gets none.
        if (!m_text.isEmpty() && isDigit(m_text.back()))
            m_text += m_sep;
        m_text += piece;
    }
    void separatorIfMasked() {
        // MaskChar is 1-based, so size() + 1 is the position the next character would take.
        if (m_mask.MaskChar(static_cast<int>(m_text.size()) + 1) == m_sep)
            m_text += m_sep;
    }
    const QString& text() const { return m_text; }

private:
    const TMaskeRecord& m_mask;
    QChar m_sep;
    QString m_text;
};

// Common frame of CompleteDate and CompleteTime up to the choice of the layout. Returns
// the layout record, or null when the keystroke is decided already.
const TMaskeRecord* beginCompletion(const QString& text, const TMaskeRecord& mask, int caret, QChar separator,
                                    const TMaskeRecord& fallbackTemplate, bool& accepted, QString& result,
                                    QString& head, QString& tail, QString* why) {
    // An empty text or head is accepted with nothing to complete; from here on every early return
    // is a refusal, since accepted becomes true again only after the caller's own checks.
    accepted = true;
    if (text.isEmpty())
        return nullptr;
    splitHead(text, caret, head, tail);
    result = head;
    if (head.isEmpty())
        return nullptr;
    accepted = false;
    // A mask without characters has no layout of its own and uses the built-in template after a
    // shape check; a head longer than the mask is refused as full.
    if (mask.Length() == 0) {
        if (head.startsWith(separator) || hasDoubled(head, separator)) {
            refuse(why, refusal::expected(mask));
            return nullptr;
        }
        return &fallbackTemplate;
    }
    if (head.size() > mask.Length()) {
        refuse(why, refusal::fieldFull(mask));
        return nullptr;
    }
    return &mask;
}

} // namespace

void CompleteDate(const QString& text, const TMaskeRecord& mask, int& caret, bool& accepted, QString& result,
                  QString* why) {
    QString head, tail;
    const QChar c = text.isEmpty() ? QChar() : mask.GetDateSeparator();
    const TMaskeRecord* layout =
        beginCompletion(text, mask, caret, c, DateTemplate(), accepted, result, head, tail, why);
    if (!layout)
        return;
    const TAddDatum& parts = *layout->AddDatum();

    // -100 marks parts left unread after reading stopped; such values trip none of the range
    // checks below.
    int values[3] = {-100, -100, -100};
    long long day = -100, month = -100, year = -100;
    int current = 0, currentKind = TAddDatum::pkNone, digits = 0;
    bool yearKnown = false, stopped = false;
    // A trailing separator means the part before it is finished: it is chopped for reading, and
    // every part is then read with filling.
    const bool trailing = head.endsWith(c);
    if (trailing)
        head.chop(1);

    for (int i = 1; i <= 3; ++i) {
        const quint8 kind = parts.PartKind[i - 1];
        const int pos = parts.PartPos[i - 1];
        const int width = parts.PartWidth(i);
        const int len = static_cast<int>(head.size());
        // The current part is the one whose span [pos, pos + width) holds the head's length;
        // digits counts its characters typed so far, so with the month at position 4 the head
        // "12.0" gives digits 1.
        const bool isCurrent = kind != TAddDatum::pkNone && pos <= len && len < pos + width;
        if (isCurrent) {
            current = i;
            currentKind = kind;
            digits = len - pos + 1;
        }
        // After a part reads as zero or less, later parts are not read, but the current part is
        // still found.
        if (stopped)
            continue;
        const bool fill = !isCurrent || trailing;
        const int v = parts.ReadPart(i, fill, head);
        values[i - 1] = v;
        switch (kind) {
        case TAddDatum::pkDay:
            day = v;
            break;
        case TAddDatum::pkMonth:
            month = v;
            break;
        case TAddDatum::pkYear2:
        case TAddDatum::pkYear4:
            year = v;
            // The year is known only when all its digits are typed or it was read with filling as
            // a positive value; until then a 29th of February cannot be refused.
            if ((isCurrent && !trailing && digits == width) || (fill && v > 0))
                yearKnown = true;
            break;
        default:
            break;
        }
        if (v <= 0)
            stopped = true;
    }

    if (day > 31) {
        refuse(why, refusal::noSuchDay(day));
        return;
    }
    if (month > 12) {
        refuse(why, refusal::noSuchMonth(month));
        return;
    }
    // February allows the 29th until a known year is not a leap year: "29.02.2011" gives "Den 29.
    // Februar gibt es 2011 nicht", "30.02" gives "Tag 30 gibt es im Februar nicht".
    if (month == 2 && day > ((yearKnown && !LeapYear(static_cast<int>(year))) ? 28 : 29)) {
        refuse(why, day == 29 ? refusal::noLeapDay(year) : refusal::dayNotInMonth(day, month));
        return;
    }
    if (isShortMonth(month) && day > 30) {
        refuse(why, refusal::dayNotInMonth(day, month));
        return;
    }
    // A zero is refused only in a part that is not being typed, so a day "0" may still become
    // "05".
    if (day == 0 && currentKind != TAddDatum::pkDay) {
        refuse(why, refusal::noSuchDay(0));
        return;
    }
    if (month == 0 && currentKind != TAddDatum::pkMonth) {
        refuse(why, refusal::noSuchMonth(0));
        return;
    }

    accepted = true;
    Rebuilder r(mask, c);
    // Finished parts are written formatted; the part being typed is written as typed and ends the
    // text. With "12.0" the day is written formatted, a separator follows because it ends in a
    // digit, then "0" is written.
    for (int i = 1; i <= 3; ++i) {
        if (i == current && !trailing) {
            r.append(rawPart(head, parts.PartPos[i - 1], parts.PartWidth(i), c, digits));
            break;
        }
        r.append(parts.FormatPart(i, values[i - 1]));
        if (i == current || i == 3) {
            if (trailing)
                r.separatorIfMasked();
            break;
        }
    }
    // The caret ends on the last rebuilt character, as splitHead counts it, and the untouched tail
    // follows.
    caret = static_cast<int>(r.text().size()) - 1;
    result = r.text() + tail;
}

// The date's parts are read at the layout's positions, so a text that is not made of the
// parts in their order would be read as another date than the one shown: ".03.2010" as
// 01.01.2010, "12.03.010" as 12.03.0010, "abc" (a value stored from elsewhere; it cannot
// be typed) as 01.01.0001. A part left out would count 1: "14.06." would be 14.06.0001, a
// date in no period of any export, so a finished date has every part of its layout.
bool CheckFinishedDate(const QString& text, const TMaskeRecord& mask, QString* why) {
    // A blank field counts as a finished empty date.
    if (trimmed(text).isEmpty())
        return true;
    const QChar separator = mask.GetDateSeparator();
    const TMaskeRecord& layout = mask.Length() == 0 ? DateTemplate() : mask;
    const TAddDatum& parts = *layout.AddDatum();
    QString head = text;
    if (head.endsWith(separator))
        head.chop(1);
    // Once a piece is empty, any non-empty piece after it is refused: ".03.2010" splits into "",
    // "03" and "2010" and fails at "03".
    const QStringList pieces = head.split(separator);
    bool gap = false;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        if (piece.isEmpty()) {
            gap = true;
            continue;
        }
        if (gap)
            return refuse(why, refusal::expected(mask));
        for (const QChar c : piece)
            if (!isDigit(c))
                return refuse(why, refusal::expected(mask));
        // Only the first three pieces are matched against the layout's part kinds; a three-digit
        // piece where a four-digit year stands is refused.
        if (i < 3 && parts.PartKind[i] == TAddDatum::pkYear4 && piece.size() == 3)
            return refuse(why, QStringLiteral("Das Jahr braucht vier Ziffern"));
    }
    // Every part is read where the conversion reads it, on the text as the parts before it
    // have been completed.
    QString read = text;
    // read is the string ReadPart works on, so each part sees the text as completed by the parts
    // before it; a negative read refuses the date.
    for (int i = 1; i <= 3; ++i)
        if (parts.PartKind[i - 1] != TAddDatum::pkNone && parts.ReadPart(i, true, read) < 0)
            return refuse(why, QStringLiteral("Tag, Monat und Jahr angeben (%1)").arg(describeMaskFormat(&mask)));
    return true;
}

void CompleteTime(const QString& text, const TMaskeRecord& mask, int& caret, bool& accepted, QString& result,
                  QString* why) {
    QString head, tail;
    const QChar c = text.isEmpty() ? QChar() : mask.GetTimeSeparator();
    const TMaskeRecord* layout =
        beginCompletion(text, mask, caret, c, TimeTemplate(), accepted, result, head, tail, why);
    if (!layout)
        return;
    const TAddZeit& parts = *layout->AddZeit();

    int values[3] = {-100, -100, -100};
    long long hours = -100, minutes = -100, seconds = -100;
    int current = 0, digits = 0;
    bool stopped = false;
    const bool trailing = head.endsWith(c);
    if (trailing)
        head.chop(1);

    for (int i = 1; i <= 3; ++i) {
        const quint8 kind = parts.PartKind[i - 1];
        const int pos = parts.PartPos[i - 1];
        const int len = static_cast<int>(head.size());
        // The last part the head reaches is the one being typed, even when reading stopped
        // at a zero before it (12:00:3).
        const bool isCurrent = kind != TAddZeit::pkNone && pos <= len;
        if (isCurrent) {
            current = i;
            // digits is at most 2, the width rawPart uses for every time part.
            digits = qMin(len - pos + 1, 2);
        }
        if (stopped)
            continue;
        const int v = parts.ReadPart(i, !isCurrent || trailing, head);
        values[i - 1] = v;
        // Reading stops after an unreadable hour, or after a minute or second of zero or less;
        // values left at -100 are skipped when rebuilding.
        switch (kind) {
        case TAddZeit::pkHours:
            hours = v;
            stopped = v < 0;
            break;
        case TAddZeit::pkMinutes:
            minutes = v;
            stopped = v <= 0;
            break;
        case TAddZeit::pkSeconds:
            seconds = v;
            stopped = v <= 0;
            break;
        default:
            stopped = true;
            break;
        }
    }

    // An hour above 23, a minute or second above 59 is refused with its own text, such as "Minute
    // 60 gibt es nicht".
    if (hours > 23) {
        refuse(why, refusal::noSuchHour(hours));
        return;
    }
    if (minutes > 59) {
        refuse(why, refusal::noSuchMinute(minutes));
        return;
    }
    if (seconds > 59) {
        refuse(why, refusal::noSuchSecond(seconds));
        return;
    }

    accepted = true;
    Rebuilder r(mask, c);
    for (int i = 1; i <= 3; ++i) {
        if (i == current && !trailing) {
            r.append(rawPart(head, parts.PartPos[i - 1], 2, c, digits));
            break;
        }
        // A value below zero was not read and is left out.
        if (values[i - 1] >= 0)
            r.append(parts.FormatPart(i, values[i - 1]));
        if (i == current || i == 3) {
            if (trailing)
                r.separatorIfMasked();
            break;
        }
    }
    caret = static_cast<int>(r.text().size()) - 1;
    result = r.text() + tail;
}

void CompleteTimeStamp(const QString& text, const TMaskeRecord& mask, int& caret, bool& accepted,
                       QString& result, QString* why) {
    accepted = true;
    if (text.isEmpty())
        return;
    QString head, tail;
    splitHead(text, caret, head, tail);
    result = head;
    if (head.isEmpty())
        return;

    const TMaskeRecord& layout = mask.Length() > 0 ? mask : TimeStampTemplate();
    const TAddTimeStamp* ts = layout.AddTimeStamp();
    const QChar split = layout.SplitChar().isNull() ? QChar(u' ') : layout.SplitChar();
    // The split character, a blank unless the layout names one, divides the head into two
    // components; TimeFirst decides whether the time or the date comes first.
    const qsizetype at = head.indexOf(split);

    // Each component is completed as finished text; the caret ends right after the last
    // completed character and the untouched rest follows.
    int firstCaret = -1;
    // Each component is passed as a copy because the same string receives its result; its caret of
    // -1 completes it as finished text.
    bool firstAccepted = false;
    QString composed = at < 0 ? head : head.left(at);
    if (ts->TimeFirst)
        CompleteTime(QString(composed), mask, firstCaret, firstAccepted, composed, why);
    else
        CompleteDate(QString(composed), mask, firstCaret, firstAccepted, composed, why);
    // why keeps the text of the component that refused.
    if (!firstAccepted) {
        accepted = false;
        return;
    }
    if (at >= 0) {
        int secondCaret = -1;
        bool secondAccepted = false;
        QString second = head.mid(at + 1);
        if (ts->TimeFirst)
            CompleteDate(QString(second), *ts->SubMask, secondCaret, secondAccepted, second, why);
        else
            CompleteTime(QString(second), *ts->SubMask, secondCaret, secondAccepted, second, why);
        if (!secondAccepted) {
            accepted = false;
            return;
        }
        composed += split;
        composed += second;
    }
    accepted = true;
    // The caret lands on the last character of the composed components, with the tail after it.
    caret = static_cast<int>(composed.size()) - 1;
    result = composed + tail;
}

void CheckNumber(const QString& text, const TMaskeRecord& mask, int& caret, bool& accepted, QString& result,
                 QString* why) {
    accepted = true;
    if (text.isEmpty())
        return;
    // Here caret counts the characters before it, unlike splitHead: caret 3 in "1234" gives head
    // "123" and tail "4"; a negative caret takes the whole text.
    const int i = caret < 0 ? static_cast<int>(text.size()) : caret;
    QString head = text, tail;
    if (i < text.size()) {
        head = text.left(i);
        tail = text.mid(i);
    }
    result = head;
    if (head.isEmpty())
        return;

    QString t = head;
    // Fixed characters and blanks are removed before the test, so a head made only of them, or a
    // lone sign, passes unchanged with the caret at the head's end.
    mask.StripFixedChars(t);
    t = trimmed(t);
    if (t.isEmpty() || t == u"+" || t == u"-") {
        result = head + tail;
        caret = static_cast<int>(head.size());
        accepted = true;
        return;
    }

    accepted = false;
    double v = 0;
    bool readable = false;
    if (mask.Kind() == mkReal) {
        const QChar sep = mask.AddReal()->DecimalSeparator;
        QString number = head;
        // A trailing decimal separator is dropped for reading, so "12," is read as 12 while the
        // comma stays in the text.
        if (!sep.isNull() && number.endsWith(sep))
            number.chop(1);
        v = mask.TextToReal(number);
        // A value not above MaskNoMinimum, or for integers MaskNoValue, counts as unreadable.
        readable = v > MaskNoMinimum;
    } else {
        const int i = mask.TextToInteger(head);
        v = i;
        readable = i > MaskNoValue;
    }
    if (!readable)
        refuse(why, refusal::expected(mask));
    else if (v > mask.Maximum())
        refuse(why, refusal::atMost(mask.Maximum()));
    else if (caret <= 0 && v < mask.Minimum())
        refuse(why, refusal::atLeast(mask.Minimum()));
    else
        accepted = true;
    // On success the result is head and tail again, and the caret is left as it was.
    if (accepted)
        result = head + tail;
}

bool TMaskeRecord::CheckCharacters(const QString& text, QString* why) const {
    // A mask of length 0 restricts nothing.
    if (m_length == 0)
        return true;
    if (text.size() > m_length)
        return refuse(why, refusal::atMostChars(m_length));
    // Positions are 1-based like MaskChar: a fixed position must hold exactly its mask character,
    // any other must fit its mask character through CharFitsMaskChar, whose stored character is
    // not needed here.
    for (int p = 1; p <= text.size(); ++p) {
        const QChar c = text.at(p - 1);
        if (IsFixedPos(p)) {
            if (c != MaskChar(p))
                return refuse(why, refusal::doesNotFit(c, *this));
            continue;
        }
        QChar stored;
        if (!CharFitsMaskChar(c, MaskChar(p), this, stored))
            return refuse(why, refusal::doesNotFit(c, *this));
    }
    return true;
}

bool TMaskeRecord::Validate(const QString& text, bool whole, QString* why) const {
    // whole passes caret -1 so the text is judged as finished; otherwise the caret stands after
    // the last character, as while typing. Only a whole number meets its minimum, and only a whole
    // date must name all its parts through CheckFinishedDate.
    int caret = whole ? -1 : static_cast<int>(text.size());
    bool accepted = true;
    // The completed text is discarded; Validate only judges.
    QString result;
    switch (m_kind) {
    case mkTime:
        CompleteTime(text, *this, caret, accepted, result, why);
        break;
    case mkDate:
        CompleteDate(text, *this, caret, accepted, result, why);
        if (accepted && whole)
            accepted = CheckFinishedDate(text, *this, why);
        break;
    case mkTimeStamp:
        CompleteTimeStamp(text, *this, caret, accepted, result, why);
        break;
    case mkInteger:
    case mkReal:
        CheckNumber(text, *this, caret, accepted, result, why);
        break;
    case mkText:
    case mkMark:
        accepted = CheckCharacters(text, why);
        break;
    default:
        accepted = true;
        break;
    }
    return accepted;
}
