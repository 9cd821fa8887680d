// Conversions between a masked field's text and its value.

#include "VELKMaske.h"

#include "VELKMaskeIntern.h"

#include "Clock.h"
#include "SurkError.h"

#include <QDate>
#include <cmath>
#include <limits>

using namespace maskeintern;

namespace {

// Subtracting this from a QDate Julian day gives the mask's day number, so 30 December 1899 is day
// 0 and 31 December 1899 is day 1.
constexpr qint64 DayNumberOffset = 2415019; // Julian day of 30 December 1899
// These bound the whole-day part that DecodeMaskDate accepts; any day outside them throws.
constexpr int FirstDayNumber = -693593;     // 1 January 0001
constexpr int LastDayNumber = 2958465;      // 31 December 9999

// Raised by EncodeMaskDate and DecodeMaskDate when a part or a day number is out of range.
SurkError dateEncodingError() {
    return SurkError(QStringLiteral("Ungültiges Argument für Datumskodierung"));
}
// Raised by EncodeMaskTime when any part is outside the 0-23, 0-59, 0-59 ranges.
SurkError timeEncodingError() {
    return SurkError(QStringLiteral("Ungültiges Argument für Zeitkodierung"));
}

struct TimeParts {
    int hours = 0, minutes = 0, seconds = 0;
};

// Defaults of 1 keep a text without day or month a valid input for EncodeMaskDate, which needs day
// and month of at least 1.
struct DateParts {
    int day = 1, month = 1, year = 1;
};

// Reads hours, minutes and seconds with zero-filling; a missing part counts 0.
TimeParts readTime(const TAddZeit& layout, QString text) {
    TimeParts t;
    for (int i = 1; i <= 3; ++i) {
        // A negative result counts as the part being absent and leaves the default; PartKind is
        // indexed from 0 while ReadPart counts parts from 1.
        const int v = layout.ReadPart(i, true, text);
        if (v < 0)
            continue;
        switch (layout.PartKind[i - 1]) {
        case TAddZeit::pkHours:
            t.hours = v;
            break;
        case TAddZeit::pkMinutes:
            t.minutes = v;
            break;
        case TAddZeit::pkSeconds:
            t.seconds = v;
            break;
        default:
            break;
        }
    }
    return t;
}

// Reads day, month and year with zero-filling; a missing part counts 1.
DateParts readDate(const TAddDatum& layout, QString text) {
    DateParts d;
    for (int i = 1; i <= 3; ++i) {
        // Two-digit and four-digit year parts both fill the year with the value ReadPart returns.
        const int v = layout.ReadPart(i, true, text);
        if (v < 0)
            continue;
        switch (layout.PartKind[i - 1]) {
        case TAddDatum::pkDay:
            d.day = v;
            break;
        case TAddDatum::pkMonth:
            d.month = v;
            break;
        case TAddDatum::pkYear2:
        case TAddDatum::pkYear4:
            d.year = v;
            break;
        default:
            break;
        }
    }
    return d;
}

// Both encoders throw SurkError when a part is out of range, so hours of 25 fail here instead of
// wrapping.
double timeValue(const TimeParts& t) {
    return EncodeMaskTime(t.hours, t.minutes, t.seconds);
}
double dateValue(const DateParts& d) {
    return EncodeMaskDate(d.year, d.month, d.day);
}

// Writes the parts in layout order, each after an earlier one preceded by the separator.
QString formatTime(const TAddZeit& layout, QChar separator, long long hours, long long minutes,
                   long long seconds) {
    // Each part is padded to at least two digits, so 7 becomes "07" while 100 stays "100"; a
    // layout slot of another kind is skipped and gets no separator.
    QString s;
    bool wrote = false;
    for (int i = 1; i <= 3; ++i) {
        long long v = 0;
        switch (layout.PartKind[i - 1]) {
        case TAddZeit::pkHours:
            v = hours;
            break;
        case TAddZeit::pkMinutes:
            v = minutes;
            break;
        case TAddZeit::pkSeconds:
            v = seconds;
            break;
        default:
            continue;
        }
        const QString piece = QString::number(v).rightJustified(2, u'0');
        if (wrote)
            s += separator;
        s += piece;
        wrote = true;
    }
    return s;
}

// Unlike formatTime, padding and year width come from FormatPart, and a part it renders empty is
// skipped along with its separator.
QString formatDate(const TAddDatum& layout, QChar separator, int year, int month, int day) {
    QString s;
    bool wrote = false;
    for (int i = 1; i <= 3; ++i) {
        int v = 0;
        switch (layout.PartKind[i - 1]) {
        case TAddDatum::pkDay:
            v = day;
            break;
        case TAddDatum::pkMonth:
            v = month;
            break;
        case TAddDatum::pkYear2:
        case TAddDatum::pkYear4:
            v = year;
            break;
        default:
            continue;
        }
        const QString piece = layout.FormatPart(i, v);
        if (piece.isEmpty())
            continue;
        if (wrote)
            s += separator;
        s += piece;
        wrote = true;
    }
    return s;
}

void decodeTime(double value, long long& hours, long long& minutes, long long& seconds) {
    // Only the fraction counts, taken as a positive share of a day: 1.5 gives 43200000 ms, which
    // is 12:00:00, and -2.25 gives 0.25, which is 06:00:00.
    const double fraction = std::fabs(value - std::trunc(value));
    const long long ms = std::llround(fraction * 86400000.0);
    hours = ms / 3600000;
    minutes = (ms / 60000) % 60;
    seconds = (ms / 1000) % 60;
}

// On the date scale the time of day counts away from zero: before 30 December 1899 the value
// is the day minus the time, so that truncating still gives the day.
double combineDateTime(double date, double time) {
    // Date -2 with time 0.25 gives -2.25; truncating returns day -2, and decodeTime's absolute
    // fraction returns 0.25. A date of exactly 0 takes the + branch.
    return date < 0 ? date - time : date + time;
}

QString effectiveSplit(const TMaskeRecord& layout) {
    // Timestamp text is split and joined at this character, and a null split character falls back
    // to a blank.
    const QChar c = layout.SplitChar();
    return QString(c.isNull() ? QChar(u' ') : c);
}

} // namespace

// Uses the current century unless that puts the year more than 50 years ahead, and then the
// previous century. In 2024, 74 gives 2074 and 75 gives 1975.
int CenturyYear(int twoDigitYear) {
    const int current = appclock::today().year();
    const int century = current / 100;
    const long long y = century * 100LL + twoDigitYear;
    if (y > current + 50LL)
        return static_cast<int>((century - 1) * 100LL + twoDigitYear);
    return static_cast<int>(y);
}

// The year is never later than the current one. In 2024, 24 gives 2024 and 25 gives 1925.
int PastYear(int twoDigitYear) {
    const int current = appclock::today().year();
    const long long y = (current / 100) * 100LL + twoDigitYear;
    return static_cast<int>(y > current ? y - 100 : y);
}

int CompleteYear(int twoDigitYear, TYearCompletion rule) {
    // Any rule other than NotAfterThisYear uses the 50-year window of CenturyYear.
    return rule == TYearCompletion::NotAfterThisYear ? PastYear(twoDigitYear) : CenturyYear(twoDigitYear);
}

double EncodeMaskDate(int year, int month, int day) {
    // The first check bounds the year to 1..9999 and screens month and day. QDate then rejects a
    // day past the month's end, such as 31 April. For example, 1 January 1900 encodes as 2.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        throw dateEncodingError();
    const QDate d(year, month, day);
    if (!d.isValid())
        throw dateEncodingError();
    return static_cast<double>(d.toJulianDay() - DayNumberOffset);
}

QDate MaskDateToDate(double value) {
    // The value is floored, so a fraction is dropped toward minus infinity: -0.25 maps to day -1,
    // which is 29 December 1899.
    return QDate::fromJulianDay(static_cast<qint64>(std::floor(value)) + DayNumberOffset);
}

double DateToMaskDate(const QDate& date) {
    // This is the inverse of MaskDateToDate for whole days; the result carries no time fraction.
    return static_cast<double>(date.toJulianDay() - DayNumberOffset);
}

void DecodeMaskDate(double value, int& year, int& month, int& day) {
    // NaN and infinities are rejected before truncation. Truncating toward zero matches
    // combineDateTime, so -2.25 decodes as day -2.
    if (!std::isfinite(value))
        throw dateEncodingError();
    const double whole = std::trunc(value);
    if (whole < FirstDayNumber || whole > LastDayNumber)
        throw dateEncodingError();
    const QDate d = QDate::fromJulianDay(static_cast<qint64>(whole) + DayNumberOffset);
    year = d.year();
    month = d.month();
    day = d.day();
}

double EncodeMaskTime(int hours, int minutes, int seconds) {
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        throw timeEncodingError();
    // The result is a fraction of a day below 1: 12:00:00 gives 43200/86400 = 0.5.
    return (hours * 3600 + minutes * 60 + seconds) / 86400.0;
}

// ---- text to value ----

int TMaskeRecord::TextToSeconds(const QString& text) const {
    // No hour range is checked here, so 30:00:00 gives 108000 seconds; only a sum above the int
    // range throws.
    const TimeParts t = readTime(*Layout().AddZeit(), text);
    const long long total = t.hours * 3600LL + t.minutes * 60LL + t.seconds;
    if (total > std::numeric_limits<int>::max())
        throw SurkError(QStringLiteral("Integer-Überlauf"));
    return static_cast<int>(total);
}

double TMaskeRecord::TextToTime(const QString& text) const {
    // Unlike TextToSeconds, this goes through EncodeMaskTime and so throws for hours above 23.
    return timeValue(readTime(*Layout().AddZeit(), text));
}

double TMaskeRecord::TextToDate(const QString& text) const {
    return dateValue(readDate(*Layout().AddDatum(), text));
}

int TMaskeRecord::TextToDayNumber(const QString& text) const {
    // TextToDate yields whole days, so the truncation only narrows the value to int.
    return static_cast<int>(std::trunc(TextToDate(text)));
}

double TMaskeRecord::TextToTimeStamp(const QString& text) const {
    const TMaskeRecord& layout = Layout();
    const TAddTimeStamp* ts = layout.AddTimeStamp();
    // The text is split at the first split character. Text without one goes wholly to the first
    // part, and the other part gets empty text.
    const qsizetype split = text.indexOf(effectiveSplit(layout));
    const QString first = split < 0 ? text : text.left(split);
    const QString second = split < 0 ? QString() : text.mid(split + 1);
    const QString& timeText = ts->TimeFirst ? first : second;
    const QString& dateText = ts->TimeFirst ? second : first;
    return combineDateTime(dateValue(readDate(*ts, dateText)), timeValue(readTime(*ts->TimePart, timeText)));
}

int TMaskeRecord::TextToInteger(const QString& text) const {
    // Time and date masks count whole seconds or whole days. Other kinds drop fixed characters and
    // surrounding blanks, read a plain integer, and give MaskNoValue when that read fails.
    if (m_kind == mkTime)
        return TextToSeconds(text);
    if (m_kind == mkDate)
        return TextToDayNumber(text);
    QString s = text;
    StripFixedChars(s);
    const auto v = readInt(trimmed(s));
    return v ? *v : MaskNoValue;
}

int TextToInteger(const TMaskeRecord* mask, const QString& text) {
    if (mask)
        return mask->TextToInteger(text);
    // Without a mask the text is read untrimmed, so surrounding blanks make it MaskNoValue.
    const auto v = readInt(text);
    return v ? *v : MaskNoValue;
}

double TMaskeRecord::TextToReal(const QString& text) const {
    // Time, date and timestamp masks return their value on the day scale.
    switch (m_kind) {
    case mkTime:
        return TextToTime(text);
    case mkDate:
        return TextToDate(text);
    case mkTimeStamp:
        return TextToTimeStamp(text);
    default:
        break;
    }
    QString s = text;
    StripFixedChars(s);
    const QChar locale = LocaleDecimalSeparator();
    // Only real masks swap their own decimal separator for the locale's before reading. With ','
    // as the mask's separator and a '.' locale, "3,5" becomes "3.5".
    if (m_kind == mkReal) {
        const QChar own = GetDecimalSeparator();
        if (own != locale)
            s.replace(own, locale);
    }
    const auto v = readReal(s, locale);
    // A failed read gives MaskNoMinimum, which each real-valued ...ToText below treats as no value
    // and renders as empty text.
    return v ? *v : MaskNoMinimum;
}

double TextToReal(const TMaskeRecord* mask, const QString& text) {
    return mask ? mask->TextToReal(text) : RealTemplate().TextToReal(text);
}

bool TMaskeRecord::TextIsMarked(const QString& text) const {
    // A lower-case 'a' in the partial mask means marks are stored as 'x', otherwise as 'X'. The
    // test is case-sensitive, so an 'x' in an 'A' mask reads as unmarked.
    const QChar check = m_partialMask.contains(u'a') ? QChar(u'x') : QChar(u'X');
    return text.contains(check);
}

// ---- value to text ----

QString TMaskeRecord::SecondsToText(int seconds) const {
    if (seconds < -2147483646)
        return QString();
    const TMaskeRecord& layout = Layout();
    // Negative counts are formatted by their magnitude, and the '-' is put ahead of any fixed
    // characters. With ':' as separator and an hours-minutes-seconds layout, -3725 gives
    // "-01:02:05".
    const long long a = seconds < 0 ? -static_cast<long long>(seconds) : seconds;
    QString s;
    AppendFixedChars(s);
    s += formatTime(*layout.AddZeit(), layout.GetTimeSeparator(), a / 3600, (a / 60) % 60, a % 60);
    AppendFixedChars(s);
    return seconds < 0 ? u'-' + s : s;
}

QString TMaskeRecord::TimeToText(double value) const {
    // The negated comparison also turns away NaN; infinities are rejected separately.
    if (!(value > MaskNoMinimum) || !std::isfinite(value))
        return QString();
    const TMaskeRecord& layout = Layout();
    long long h = 0, m = 0, sec = 0;
    decodeTime(value, h, m, sec);
    QString s;
    AppendFixedChars(s);
    s += formatTime(*layout.AddZeit(), layout.GetTimeSeparator(), h, m, sec);
    AppendFixedChars(s);
    return s;
}

QString TMaskeRecord::DateToText(double value) const {
    // NaN gives empty text here, but +infinity or any day outside years 1..9999 reaches
    // DecodeMaskDate and throws.
    if (!(value > MaskNoMinimum))
        return QString();
    int y = 0, m = 0, d = 0;
    DecodeMaskDate(value, y, m, d);
    const TMaskeRecord& layout = Layout();
    QString s;
    AppendFixedChars(s);
    s += formatDate(*layout.AddDatum(), layout.GetDateSeparator(), y, m, d);
    AppendFixedChars(s);
    return s;
}

QString TMaskeRecord::DayNumberToText(int dayNumber) const {
    // The guard runs before the int is converted to double; the value is then formatted as a whole
    // day.
    if (dayNumber < -2147483646)
        return QString();
    return DateToText(dayNumber);
}

QString TMaskeRecord::TimeStampToText(double value) const {
    // Date and time come from the same value: its truncated whole gives the day and its absolute
    // fraction gives the time, as combineDateTime builds them.
    if (!(value > MaskNoMinimum))
        return QString();
    int y = 0, mo = 0, d = 0;
    DecodeMaskDate(value, y, mo, d);
    long long h = 0, mi = 0, sec = 0;
    decodeTime(value, h, mi, sec);
    const TMaskeRecord& layout = Layout();
    const TAddTimeStamp* ts = layout.AddTimeStamp();
    const QChar timeSep = layout.GetTimeSeparator();
    const QChar dateSep = layout.GetDateSeparator();
    const QString timeText = formatTime(*ts->TimePart, timeSep, h, mi, sec);
    const QString dateText = formatDate(*ts, dateSep, y, mo, d);
    QString s;
    AppendFixedChars(s);
    s += ts->TimeFirst ? timeText : dateText;
    // The split character is always written between the two parts, even when one of them renders
    // empty.
    s += effectiveSplit(layout);
    s += ts->TimeFirst ? dateText : timeText;
    AppendFixedChars(s);
    return s;
}

QString TMaskeRecord::IntegerToText(int value) const {
    // MaskNoValue, the failure result of TextToInteger, renders as empty text.
    if (value == MaskNoValue)
        return QString();
    if (m_kind == mkTime)
        return SecondsToText(value);
    if (m_kind == mkDate)
        return DayNumberToText(value);
    // Other kinds right-align the number in the layout width with blanks; a number wider than
    // Width is not cut, because rightJustified does not truncate by default.
    const int width = Layout().AddInteger()->Width;
    QString s;
    AppendFixedChars(s);
    s += QString::number(value).rightJustified(width, u' ');
    AppendFixedChars(s);
    return s;
}

QString TMaskeRecord::RealToText(double value) const {
    if (!(value > MaskNoMinimum) || !std::isfinite(value))
        return QString();
    if (m_kind == mkTime)
        return TimeToText(value);
    if (m_kind == mkDate)
        return DateToText(value);
    const TAddReal* real = Layout().AddReal();
    // Width 0 means two decimals and no padding. Otherwise the layout's Decimals (a negative count
    // as 0) and Width apply, so 3.14159 with Decimals 2 and Width 6 gives "  3.14".
    QString number =
        real->Width == 0
            ? QString::number(value, 'f', 2)
            : QString::number(value, 'f', qMax(real->Decimals, 0)).rightJustified(real->Width, u' ');
    // QString::number writes "." whatever the locale; the mask's own separator replaces it.
    const QChar separator =
        real->DecimalSeparator.isNull() ? LocaleDecimalSeparator() : real->DecimalSeparator;
    number.replace(u'.', separator);
    QString s;
    AppendFixedChars(s);
    s += number;
    AppendFixedChars(s);
    return s;
}

QString TMaskeRecord::MarkToText(bool marked) const {
    // The mark takes the first 'a' of the partial mask (as 'x') or else the first 'A' (as 'X'),
    // keeping all other characters. Without either, the text is a single "X" or a single blank.
    QString s = m_partialMask;
    qsizetype i = s.indexOf(u'a');
    if (i >= 0) {
        s[i] = marked ? QChar(u'x') : QChar(u' ');
        return s;
    }
    i = s.indexOf(u'A');
    if (i >= 0) {
        s[i] = marked ? QChar(u'X') : QChar(u' ');
        return s;
    }
    return marked ? QStringLiteral("X") : QStringLiteral(" ");
}

// ---- defaults and normalisation ----

void TMaskeRecord::ApplyDefault(QString& text, int& caretStart, int& selLength) const {
    // An empty default leaves text, caret and selection untouched.
    if (m_default.isEmpty())
        return;
    auto has = [this](const char* word) {
        return m_default.contains(QLatin1String(word), Qt::CaseInsensitive);
    };
    // These are today on the mask's day scale and the clock time as a fraction of a day, so 18:00
    // gives 0.75.
    const double today = static_cast<double>(appclock::today().toJulianDay() - DayNumberOffset);
    const double timeOfDay = appclock::now().time().msecsSinceStartOfDay() / 86400000.0;

    switch (m_kind) {
    case mkTime:
    case mkDate: {
        // Keywords match case-insensitively as substrings, and the first match in this order wins.
        // An unmatched default is copied literally with nothing selected; a matched one is fully
        // selected.
        bool matched = true;
        if (m_kind == mkTime) {
            if (has("now"))
                text = TimeToText(timeOfDay);
            else
                matched = false;
        } else if (has("today") || has("now")) {
            text = DateToText(today);
        } else if (has("yesterday")) {
            text = DateToText(today - 1);
        } else if (has("tomorrow")) {
            text = DateToText(today + 1);
        } else {
            matched = false;
        }
        if (!matched)
            text = m_default;
        caretStart = 0;
        selLength = matched ? static_cast<int>(text.size()) : 0;
        break;
    }
    case mkTimeStamp: {
        // Date keywords choose the day and "now" adds the clock time on top. With neither keyword
        // the value stays 0 and the text is empty.
        double value = 0;
        if (has("today"))
            value = today;
        else if (has("yesterday"))
            value = today - 1;
        else if (has("tomorrow"))
            value = today + 1;
        if (has("now"))
            value = combineDateTime(value, timeOfDay);
        text = value > 0 ? TimeStampToText(value) : QString();
        caretStart = 0;
        selLength = static_cast<int>(text.size());
        break;
    }
    case mkMark:
        // Any 'x' in the default, of either case, gives a marked field.
        text = has("x") ? QStringLiteral("X") : QString();
        caretStart = 0;
        selLength = 0;
        break;
    default:
        text = m_default;
        caretStart = FixedPos(0) > 0 ? FixedPos(0) : 0;
        selLength = 0;
        break;
    }
}

void TMaskeRecord::NormalizeText(QString& text) const {
    // Blank text stays as it is, so an empty field is never turned into a zero value.
    if (trimmed(text).isEmpty())
        return;
    switch (m_kind) {
    // Each kind round-trips its text through its value, which puts the text into canonical form.
    // Errors raised by the converters propagate to the caller as SurkError.
    case mkTime:
        text = SecondsToText(TextToSeconds(text));
        break;
    case mkDate:
        text = DateToText(TextToDate(text));
        break;
    case mkTimeStamp:
        text = TimeStampToText(TextToTimeStamp(text));
        break;
    case mkInteger:
        text = IntegerToText(TextToInteger(text));
        break;
    case mkReal:
        text = RealToText(TextToReal(text));
        break;
    case mkText:
        text = FillFixedChars(text);
        break;
    case mkMark:
        text = MarkToText(TextIsMarked(text));
        break;
    default:
        break;
    }
}
