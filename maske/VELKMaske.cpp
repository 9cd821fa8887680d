/*
 * Holds the mask engine's core: text readers and writers, one shared engine state, the per-kind
 * layout specifications and the mask record. The state keeps the German separators and the default
 * templates, and any separator, template or insert-mode accessor starts it on first use. A mask
 * string reaches TMaskeRecord through SetMaskString, which splits it into kind, partial mask,
 * default, fixed positions and bounds. Each setter drops the cached specification, and the next
 * AddInteger, AddReal, AddZeit, AddDatum or AddTimeStamp call rebuilds it from the current fields.
 * Layout() lends a record without a partial mask the engine's template of its kind.
 */
#include "VELKMaske.h"

#include "VELKMaskeIntern.h"

#include "SurkError.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace maskeintern;

// ---- helpers ----

namespace maskeintern {

// Cuts blanks and control characters from both ends; a text made only of them gives an empty
// string.
QString trimmed(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlankOrControl(s.at(b)))
        ++b;
    while (e > b && isBlankOrControl(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

// Takes an optional sign and then at least one digit, with no blanks; an empty text, a lone sign
// or any other character gives nothing.
std::optional<int> readInt(QStringView s) {
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i >= s.size())
        return std::nullopt;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (!isDigit(s[i]))
            return std::nullopt;
        v = v * 10 + (s[i].unicode() - u'0');
        // Stops as soon as the magnitude passes 2^31, so that v cannot overflow. 2147483648 itself
        // passes, because "-2147483648" is the int minimum; "+2147483648" is then refused by the
        // range check below.
        if (v > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(v);
}

// Accepts surrounding blanks, an optional sign, digits with at most one decimalSeparator and an
// optional exponent. The text is rebuilt in C-locale form and read there, so "-1,5" with ','
// becomes "-1.5" and reads as -1.5.
std::optional<double> readReal(QStringView s, QChar decimalSeparator) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlankOrControl(s[b]))
        ++b;
    while (e > b && isBlankOrControl(s[e - 1]))
        --e;
    QString ascii;
    qsizetype i = b;
    if (i < e && (s[i] == u'+' || s[i] == u'-'))
        ascii += s[i++];
    int digits = 0;
    while (i < e && isDigit(s[i])) {
        ascii += s[i++];
        ++digits;
    }
    // A null decimalSeparator means no fraction is accepted, so "1,5" then fails at the check that
    // the whole text was read.
    if (i < e && !decimalSeparator.isNull() && s[i] == decimalSeparator) {
        ascii += u'.';
        ++i;
        while (i < e && isDigit(s[i])) {
            ascii += s[i++];
            ++digits;
        }
    }
    // At least one digit before or after the separator is needed: ",5" reads as 0.5, while "," or
    // "-" give nothing.
    if (digits == 0)
        return std::nullopt;
    if (i < e && (s[i] == u'e' || s[i] == u'E')) {
        ascii += u'e';
        ++i;
        if (i < e && (s[i] == u'+' || s[i] == u'-'))
            ascii += s[i++];
        int expDigits = 0;
        while (i < e && isDigit(s[i])) {
            ascii += s[i++];
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    // Anything left over after the number, such as "12a" or "1e", refuses the whole text.
    if (i != e)
        return std::nullopt;
    bool ok = false;
    // A value such as 1e999 reads as infinite and is refused here, so callers only ever get finite
    // numbers.
    const double v = QLocale::c().toDouble(ascii, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Reads only the digits and skips every other character, so "12.3" gives 123. The result is capped
// at 1000000000 as soon as it passes that value.
long long digitsValue(QStringView s) {
    long long v = 0;
    for (QChar c : s) {
        if (!isDigit(c))
            continue;
        v = v * 10 + (c.unicode() - u'0');
        if (v > 1000000000LL)
            return 1000000000LL;
    }
    return v;
}

// Writes with up to 15 significant digits. An exponent form is rewritten, so that 1e20, which Qt
// writes as "1e+20", becomes "1E20" and 1e-5 ("1e-05") becomes "1E-5".
QString formatGeneral(double v) {
    QString s = QString::number(v, 'g', 15);
    const qsizetype e = s.indexOf(u'e');
    if (e < 0)
        return s;
    // Exponent written as 1E20 / 1E-5, without "+" and leading zeros.
    QString mantissa = s.left(e);
    QString exponent = s.mid(e + 1);
    QString sign;
    if (exponent.startsWith(u'+'))
        exponent.remove(0, 1);
    else if (exponent.startsWith(u'-')) {
        sign = QStringLiteral("-");
        exponent.remove(0, 1);
    }
    // Keeps at least one exponent digit, so "1e+00" would become "1E0".
    while (exponent.size() > 1 && exponent.startsWith(u'0'))
        exponent.remove(0, 1);
    return mantissa + u'E' + sign + exponent;
}

} // namespace maskeintern

// ---- engine state ----

namespace {

// One state for the whole program. The separators and templates are only valid while started is
// set; insertMode and the handler are shared by every masked edit.
struct EngineState {
    bool started = false;
    QChar decimalSep = u',';
    QChar dateSep = u'.';
    QChar timeSep = u':';
    QString dateTemplateText;
    QString timeTemplateText;
    QString timeStampTemplateText;
    std::unique_ptr<TMaskeRecord> dateTemplate;
    std::unique_ptr<TMaskeRecord> timeTemplate;
    std::unique_ptr<TMaskeRecord> timeStampTemplate;
    std::unique_ptr<TMaskeRecord> integerTemplate;
    std::unique_ptr<TMaskeRecord> realTemplate;
    bool insertMode = true;
    TInsertModeChangeEvent onInsertModeChange;
    int insertModeTag = 0;
};

// The function-local static is created on the first call; state() itself never starts the engine.
EngineState& state() {
    static EngineState s;
    return s;
}

// The accessor for everything that needs separators or templates: it starts the engine lazily, so
// no caller has to call MaskEngineStart first.
EngineState& engine() {
    EngineState& s = state();
    if (!s.started)
        MaskEngineStart();
    return s;
}

// First character of a format text that is not a format letter.
QChar firstSeparator(const QString& format, QChar fallback) {
    for (QChar c : format)
        if (!c.isLetter() && c != u'\'')
            return c;
    return fallback;
}

std::unique_ptr<TMaskeRecord> makeTemplate(quint8 kind, const QString& partialMask) {
    auto r = std::make_unique<TMaskeRecord>();
    r->SetKind(kind);
    r->SetPartialMask(partialMask);
    return r;
}

} // namespace

// Also restarts the engine: a second call rebuilds every template from scratch and sets insert
// mode back on, but it keeps the insert-mode handler.
void MaskEngineStart() {
    EngineState& s = state();
    // The program runs with the German setting, whatever the machine's own locale.
    const QLocale german(QLocale::German, QLocale::Germany);
    s.decimalSep = german.decimalPoint().isEmpty() ? QChar(u',') : german.decimalPoint().at(0);
    s.dateSep = firstSeparator(german.dateFormat(QLocale::ShortFormat), u'.');
    s.timeSep = firstSeparator(german.timeFormat(QLocale::ShortFormat), u':');
    // started is set before the templates are built, so any engine() call made while building them
    // does not start the engine a second time.
    s.started = true;
    s.dateTemplateText =
        QStringLiteral("TT") + s.dateSep + QStringLiteral("MM") + s.dateSep + QStringLiteral("JJ");
    s.timeTemplateText = QStringLiteral("hh") + s.timeSep + QStringLiteral("mm");
    s.timeStampTemplateText = s.timeTemplateText + u' ' + s.dateTemplateText;
    s.dateTemplate = makeTemplate(mkDate, s.dateTemplateText);
    s.timeTemplate = makeTemplate(mkTime, s.timeTemplateText);
    s.timeStampTemplate = makeTemplate(mkTimeStamp, s.timeStampTemplateText);
    s.integerTemplate = makeTemplate(mkInteger, QString());
    s.realTemplate = makeTemplate(mkReal, QString());
    // With '.' and ':' the three template texts are "TT.MM.JJ", "hh:mm" and "hh:mm TT.MM.JJ".
    s.insertMode = true;
}

// Destroys the template records that DateTemplate() and the other template accessors hand out. The
// next engine() call builds them again; the separators, insert mode and handler are kept.
void MaskEngineEnd() {
    EngineState& s = state();
    s.dateTemplate.reset();
    s.timeTemplate.reset();
    s.timeStampTemplate.reset();
    s.integerTemplate.reset();
    s.realTemplate.reset();
    s.dateTemplateText.clear();
    s.timeTemplateText.clear();
    s.timeStampTemplateText.clear();
    s.started = false;
}

QChar LocaleDecimalSeparator() {
    return engine().decimalSep;
}
QChar LocaleDateSeparator() {
    return engine().dateSep;
}
QChar LocaleTimeSeparator() {
    return engine().timeSep;
}
const TMaskeRecord& DateTemplate() {
    return *engine().dateTemplate;
}
const TMaskeRecord& TimeTemplate() {
    return *engine().timeTemplate;
}
const TMaskeRecord& TimeStampTemplate() {
    return *engine().timeStampTemplate;
}
const TMaskeRecord& IntegerTemplate() {
    return *engine().integerTemplate;
}
const TMaskeRecord& RealTemplate() {
    return *engine().realTemplate;
}

bool InsertMode() {
    return engine().insertMode;
}

// After flipping, tells the registered handler its tag, the new mode and a short label, "Einf" for
// insert and "Üb" for overwrite.
void ToggleInsertMode() {
    EngineState& s = engine();
    s.insertMode = !s.insertMode;
    if (s.onInsertModeChange)
        s.onInsertModeChange(s.insertModeTag, s.insertMode,
                             s.insertMode ? QStringLiteral("Einf") : QStringLiteral("Üb"));
}

// Only one handler is kept: a new one replaces the previous one together with its tag.
void SetOnInsertModeChange(TInsertModeChangeEvent handler, int tag) {
    EngineState& s = engine();
    s.onInsertModeChange = std::move(handler);
    s.insertModeTag = tag;
}

// ---- additional specifications ----

namespace {

bool isTimeLetter(QChar c) {
    return c == u'h' || c == u'm' || c == u's';
}
bool isDateLetter(QChar c) {
    return c == u'T' || c == u'M' || c == u'J';
}

// The character after the first run of letters accepted by pred, null when none.
template <class Pred> QChar separatorAfterRun(const QString& text, Pred pred) {
    // For example, "##,##" with a '#' test gives ',' and "TT.MM.JJ" with the date letters gives
    // '.'. No matching letter, or a run that reaches the end of the text, gives a null character.
    qsizetype i = 0;
    while (i < text.size() && !pred(text.at(i)))
        ++i;
    if (i >= text.size())
        return QChar();
    while (i < text.size() && pred(text.at(i)))
        ++i;
    return i < text.size() ? text.at(i) : QChar();
}

// The partial mask with the characters at its fixed positions removed; the kind-specific widths
// count only these places.
QString withoutFixedChars(const TMaskeRecord& mask) {
    QString s = mask.PartialMask();
    mask.StripFixedChars(s);
    return s;
}

// Scans the partial mask for up to three parts; match(remaining) gives kind and width.
template <class Match>
void scanParts(const TMaskeRecord& mask, QChar separator, quint8* kinds, int* positions, Match match) {
    // Positions are 1-based. For "TT.MM.JJJJ", the date parts are found at positions 1, 4 and 7.
    const QString& pm = mask.PartialMask();
    const int len = static_cast<int>(pm.size());
    int p = 1;
    for (int i = 0; i < 3; ++i) {
        while (p <= len && mask.IsFixedPos(p))
            ++p;
        // When no part matches, width stays 0, p does not move, and every later slot is scanned at
        // the same place.
        const QStringView rest = p <= len ? QStringView(pm).mid(p - 1) : QStringView();
        int width = 0;
        const quint8 kind = match(rest, width);
        kinds[i] = kind;
        positions[i] = kind ? p : 0;
        p += width;
        // The separator is skipped only when at least two characters remain from p, so a separator
        // in the last place is never passed over.
        if (!separator.isNull() && len - p + 1 >= 2 && at1(pm, p) == separator)
            ++p;
    }
}

quint8 matchTimePart(QStringView rest, int& width) {
    width = 2;
    if (rest.startsWith(u"hh"))
        return TAddZeit::pkHours;
    if (rest.startsWith(u"mm"))
        return TAddZeit::pkMinutes;
    if (rest.startsWith(u"ss"))
        return TAddZeit::pkSeconds;
    width = 0;
    return TAddZeit::pkNone;
}

quint8 matchDatePart(QStringView rest, int& width) {
    width = 2;
    if (rest.startsWith(u"TT"))
        return TAddDatum::pkDay;
    if (rest.startsWith(u"MM"))
        return TAddDatum::pkMonth;
    // The four-letter year is tested before "JJ", so that "JJJJ" is not read as a two-digit year.
    if (rest.startsWith(u"JJJJ")) {
        width = 4;
        return TAddDatum::pkYear4;
    }
    if (rest.startsWith(u"JJ"))
        return TAddDatum::pkYear2;
    width = 0;
    return TAddDatum::pkNone;
}

// Reads the piece of a part: width characters from pos, cut at the separator.
QString partPiece(const QString& text, int pos, int width, QChar separator) {
    QString piece = text.mid(pos - 1, width);
    if (!separator.isNull()) {
        // Cutting at the separator lets a part typed short still be read: in "1.05.24", the first
        // part's piece "1." becomes "1".
        const qsizetype cut = piece.indexOf(separator);
        if (cut >= 0)
            piece.truncate(cut);
    }
    return piece;
}

QString zeroPadded(long long value, int width) {
    return QString::number(value).rightJustified(width, u'0');
}

} // namespace

TAddInteger::TAddInteger(const TMaskeRecord& mask) : TAdditionalSpecification(mask) {
    // Counts only the places a digit can go, so "##-##" with position 3 fixed has a width of 4.
    Width = static_cast<int>(withoutFixedChars(mask).size());
}

TAddReal::TAddReal(const TMaskeRecord& mask) : TAddInteger(mask) {
    const QString stripped = withoutFixedChars(mask);
    // The decimal separator is the first character after the leading run of '#' and '+' in the
    // mask without its fixed characters. When there is none, the mask has no fraction and the
    // fields below are not set.
    DecimalSeparator = separatorAfterRun(stripped, [](QChar c) { return c == u'#' || c == u'+'; });
    if (DecimalSeparator.isNull())
        return;
    // SeparatorPos counts within the full partial mask, fixed characters included, while Decimals
    // counts within the stripped one.
    SeparatorPos = static_cast<int>(mask.PartialMask().indexOf(DecimalSeparator)) + 1;
    const int strippedPos = static_cast<int>(stripped.indexOf(DecimalSeparator)) + 1;
    // For a stripped mask of "####,##": Width is 7 and the separator is at position 5, so Decimals
    // = 7 - 4 - 1 = 2.
    Decimals = Width - (strippedPos - 1) - 1;
}

TAddZeit::TAddZeit(const TMaskeRecord& mask) : TAdditionalSpecification(mask) {
    Separator = separatorAfterRun(mask.PartialMask(), isTimeLetter);
    // A mask without a partial mask has no part positions of its own; Layout() supplies the time
    // template instead.
    if (mask.Length() == 0)
        return;
    scanParts(mask, Separator, PartKind, PartPos, matchTimePart);
}

// Reads part i (1..3) from text. It returns -1 when that part does not exist, the text ends before
// it, or its piece is not a number.
int TAddZeit::ReadPart(int i, bool fill, QString& text) const {
    if (i < 1 || i > 3)
        return -1;
    const int pos = PartPos[i - 1];
    if (PartKind[i - 1] == pkNone || pos <= 0 || text.size() < pos)
        return -1;
    const QString piece = partPiece(text, pos, 2, Separator);
    const auto v = readInt(piece);
    if (!v)
        return -1;
    if (fill) {
        // With fill, a one-digit piece gets a leading zero in text itself: from "9:30", part 1
        // reads 9 and the text becomes "09:30".
        const qsizetype missing = 2 - piece.size();
        if (missing > 0 && missing < 2)
            insertAt(text, pos, QString(missing, u'0'));
    }
    return *v;
}

QString TAddZeit::FormatPart(int i, int value) const {
    if (i < 1 || i > 3 || PartKind[i - 1] == pkNone)
        return QString();
    return zeroPadded(value, 2);
}

TAddDatum::TAddDatum(const TMaskeRecord& mask)
    : TAdditionalSpecification(mask), YearCompletion(mask.YearCompletion()) {
    initLayout(mask);
}

TAddDatum::TAddDatum(const TMaskeRecord& mask, bool /*deferLayout*/)
    : TAdditionalSpecification(mask), YearCompletion(mask.YearCompletion()) {}

// Sets the part kinds and positions again from layoutSource. A timestamp calls this with its date
// half instead of the whole mask.
void TAddDatum::initLayout(const TMaskeRecord& layoutSource) {
    Separator = separatorAfterRun(layoutSource.PartialMask(), isDateLetter);
    for (int i = 0; i < 3; ++i) {
        PartKind[i] = pkNone;
        PartPos[i] = 0;
    }
    if (layoutSource.Length() == 0)
        return;
    scanParts(layoutSource, Separator, PartKind, PartPos, matchDatePart);
}

int TAddDatum::PartWidth(int i) const {
    if (i < 1 || i > 3 || PartKind[i - 1] == pkNone)
        return 0;
    return PartKind[i - 1] == pkYear4 ? 4 : 2;
}

// Reads like the time version, but a year part may be four characters wide. A two-digit piece of a
// "JJ" part is widened with CompleteYear by the record's year-completion rule.
int TAddDatum::ReadPart(int i, bool fill, QString& text) const {
    if (i < 1 || i > 3)
        return -1;
    const int pos = PartPos[i - 1];
    const quint8 kind = PartKind[i - 1];
    if (kind == pkNone || pos <= 0 || text.size() < pos)
        return -1;
    const int width = PartWidth(i);
    const QString piece = partPiece(text, pos, width, Separator);
    const auto read = readInt(piece);
    if (!read)
        return -1;
    int v = *read;
    // A one-digit "JJ" piece is returned as typed, without completion.
    if (kind == pkYear2 && piece.size() == 2)
        v = CompleteYear(v, YearCompletion);
    if (fill) {
        const qsizetype missing = width - piece.size();
        if (missing > 0 && missing < 2) {
            insertAt(text, pos, QString(missing, u'0'));
        } else if (missing >= 2 && kind == pkYear4) {
            const int century = CompleteYear(v, YearCompletion) / 100;
            insertAt(text, pos, zeroPadded(century, 2).right(2));
            v += century * 100;
        }
    }
    return v;
}

QString TAddDatum::FormatPart(int i, int value) const {
    // Years, months and days below 1 give an empty text.
    if (i < 1 || i > 3 || PartKind[i - 1] == pkNone || value < 1)
        return QString();
    const int width = PartWidth(i);
    // Keeps the last width digits, so the year 2024 in a "JJ" part is written as "24" and the day
    // 5 as "05".
    return zeroPadded(value, width).right(width);
}

// Splits the partial mask into a time half and a date half at the split position. The half that
// comes first uses the whole mask, and the second half uses SubMask, the rest of the mask after
// the split.
TAddTimeStamp::TAddTimeStamp(const TMaskeRecord& mask) : TAddDatum(mask, true) {
    const QString& pm = mask.PartialMask();
    const int len = static_cast<int>(pm.size());
    int timePos = -1, datePos = -1;
    for (int p = 1; p <= len; ++p) {
        if (mask.IsFixedPos(p))
            continue;
        const QChar c = at1(pm, p);
        if (timePos < 0 && isTimeLetter(c))
            timePos = p;
        if (datePos < 0 && isDateLetter(c))
            datePos = p;
    }
    HasTime = timePos > 0;
    HasDate = datePos > 0;
    TimeSeparator = separatorAfterRun(pm, isTimeLetter);
    const QChar dateSeparator = separatorAfterRun(pm, isDateLetter);
    // The second half is the one whose separator is used below to find the split.
    TimeFirst = timePos < datePos;

    const QChar secondSeparator = TimeFirst ? dateSeparator : TimeSeparator;
    const int firstOccurrence =
        secondSeparator.isNull() ? 0 : static_cast<int>(pm.indexOf(secondSeparator)) + 1;
    // Walks back from just before the first occurrence of the second half's separator, over
    // letters and separators. In "hh:mm TT.MM.JJ" the '.' is at 9, and the walk passes 8 and 7 and
    // stops at the blank at 6.
    int split = firstOccurrence - 1;
    while (split > 0) {
        const QChar c = at1(pm, split);
        if (!(isTimeLetter(c) || isDateLetter(c) || (!TimeSeparator.isNull() && c == TimeSeparator) ||
              (!dateSeparator.isNull() && c == dateSeparator)))
            break;
        --split;
    }
    // SplitPos is the position of the character that divides the halves; SplitChar() reads it.
    // When the separator is missing, SplitPos is -1 and SubMask is the whole mask.
    SplitPos = split;

    const int offset = split > 0 ? split : 0;
    SubMask = std::make_unique<TMaskeRecord>();
    SubMask->Assign(&mask);
    SubMask->SetPartialMask(pm.mid(offset));
    // The fixed positions are moved into the sub-mask's numbering; those at or before the split
    // are dropped.
    if (const TIntegerList* fixed = mask.FixedPositions()) {
        TIntegerList shifted;
        for (int i = 0; i < fixed->Count(); ++i)
            if (fixed->Items(i) - offset > 0)
                shifted.Add(fixed->Items(i) - offset);
        SubMask->SetFixedPositions(&shifted);
    }

    // The time part is scanned over the whole mask: "hh" and "mm" are found and the scan finds
    // nothing from the blank on, while the date layout comes from SubMask.
    if (TimeFirst) {
        TimePart = std::make_unique<TAddZeit>(mask);
        initLayout(*SubMask);
    } else {
        initLayout(mask);
        TimePart = std::make_unique<TAddZeit>(*SubMask);
    }
    // Set last so that, whichever half initLayout saw, Separator is the date separator of the full
    // mask.
    Separator = dateSeparator;
}

TAddTimeStamp::~TAddTimeStamp() = default;

// ---- TMaskeRecord ----

TMaskeRecord::TMaskeRecord() = default;

TMaskeRecord::TMaskeRecord(const QString& maskString) {
    SetMaskString(maskString);
}

TMaskeRecord::~TMaskeRecord() = default;

// The cached specification is derived from the kind, partial mask, fixed positions and year
// completion, so every setter of these calls this to have it rebuilt on the next use.
void TMaskeRecord::dropSpecification() const {
    m_spec.reset();
}

// A null source resets the record to no mask and no bounds. Assigning a record to itself changes
// nothing besides dropping the cache.
void TMaskeRecord::Assign(const TMaskeRecord* source) {
    dropSpecification();
    if (!source) {
        m_kind = mkNone;
        m_partialMask.clear();
        m_length = 0;
        m_default.clear();
        m_fixed.reset();
        m_minimum = MaskNoMinimum;
        m_maximum = MaskNoMaximum;
        m_yearCompletion = TYearCompletion::Century;
        return;
    }
    if (source == this)
        return;
    m_yearCompletion = source->m_yearCompletion;
    m_kind = source->m_kind;
    m_length = source->m_length;
    m_partialMask = source->m_partialMask;
    m_default = source->m_default;
    m_minimum = source->m_minimum;
    m_maximum = source->m_maximum;
    // The fixed positions are copied into this record's own list, so the two records do not share
    // one.
    SetFixedPositions(source->m_fixed.get());
}

void TMaskeRecord::SetYearCompletion(TYearCompletion rule) {
    if (rule == m_yearCompletion)
        return;
    dropSpecification();
    m_yearCompletion = rule;
}

void TMaskeRecord::SetKind(quint8 kind) {
    dropSpecification();
    // Kinds above mkMark are turned into mkNone.
    m_kind = kind <= mkMark ? kind : static_cast<quint8>(mkNone);
}

void TMaskeRecord::SetPartialMask(const QString& partialMask) {
    dropSpecification();
    m_partialMask = partialMask;
    // The length always follows the partial mask, so GetMaskString writes its size.
    m_length = static_cast<int>(partialMask.size());
}

void TMaskeRecord::SetFixedPositions(const TIntegerList* positions) {
    dropSpecification();
    if (!positions) {
        m_fixed.reset();
        return;
    }
    // Reuses the existing list; a null argument removes the list altogether.
    if (!m_fixed)
        m_fixed = std::make_unique<TIntegerList>();
    m_fixed->Assign(*positions);
}

namespace {

// Items of a comma text: separated by commas or blanks, double quotes enclose an item.
QStringList commaItems(const QString& text) {
    // For example, `1, 5 "7"` gives "1", "5" and "7", and "1,,2" gives an empty item between the
    // two. Inside quotes, blanks and commas are part of the item.
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && isBlankOrControl(text.at(i)))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    // A doubled quote inside a quoted item stands for one quote character.
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            while (i < n && text.at(i) != u',' && !isBlankOrControl(text.at(i)))
                item += text.at(i++);
        }
        items << item;
        skipBlanks();
        if (i < n && text.at(i) == u',') {
            ++i;
            skipBlanks();
        }
    }
    return items;
}

// Position of the first close after the first open, as the piece [open, close]; nothing when
// the close is missing or comes first.
bool bracketed(const QString& text, QChar open, QChar close, qsizetype& from, qsizetype& to) {
    // Only the first opening and the first closing character count; a text like "]x[" gives
    // nothing.
    from = text.indexOf(open);
    to = text.indexOf(close);
    return from >= 0 && to >= 0 && from < to;
}

} // namespace

// Reads a mask string of the form: kind letter, blank, two digits n, ';', n characters of partial
// mask. After these come an optional [default], {fixed positions} and (bounds). An empty text
// resets the record to no mask.
void TMaskeRecord::SetMaskString(const QString& maskString) {
    QString s = trimmed(maskString);
    if (s.isEmpty()) {
        SetKind(mkNone);
        SetPartialMask(QString());
        m_default.clear();
        m_fixed.reset();
        m_minimum = MaskNoMinimum;
        m_maximum = MaskNoMaximum;
        return;
    }

    const QChar letter = s.at(0).toUpper();
    quint8 kind = mkNone;
    // The letter may be given in lower case; a letter that matches no kind gives mkNone, but the
    // rest is still read.
    for (int k = mkMark; k >= 1; --k)
        if (letter == QLatin1Char(MaskKindLetters[k])) {
            kind = static_cast<quint8>(k);
            break;
        }
    SetKind(kind);

    // Only the two characters after the first blank are read as the length. A text that is not a
    // number there, such as "A xx;", raises SurkError.
    const qsizetype blank = s.indexOf(u' ');
    int n = 0;
    if (blank >= 0) {
        const QString digits = s.mid(blank + 1, 2);
        const auto v = readInt(digits);
        if (!v)
            throw SurkError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(digits));
        n = *v;
    }

    const qsizetype semicolon = s.indexOf(u';');
    QString partial;
    if (semicolon >= 0) {
        // The partial mask is the next n characters after ';', whatever they are. It is removed
        // before the brackets are searched, so a '[' or '{' inside it is never taken as the
        // default or the fixed list.
        partial = s.mid(semicolon + 1, n > 0 ? n : 0);
        s.remove(0, semicolon + 1 + partial.size());
    } else {
        s.remove(0, blank + 3);
    }
    SetPartialMask(partial);

    qsizetype from = 0, to = 0;
    if (bracketed(s, u'[', u']', from, to)) {
        m_default = s.mid(from + 1, to - from - 1);
        s.remove(from, to - from + 1);
    } else {
        m_default.clear();
    }

    // The old fixed positions are cleared even when the new text names none.
    if (m_fixed)
        m_fixed->Clear();
    if (bracketed(s, u'{', u'}', from, to)) {
        const QStringList items = commaItems(s.mid(from + 1, to - from - 1));
        s.remove(from, to - from + 1);
        if (!m_fixed)
            m_fixed = std::make_unique<TIntegerList>();
        // Items that do not read as whole numbers are skipped without an error.
        for (const QString& item : items)
            if (const auto v = readInt(item))
                m_fixed->Add(*v);
    }

    if (s.indexOf(u'(') < 0) {
        m_minimum = MaskNoMinimum;
        m_maximum = MaskNoMaximum;
    } else if (bracketed(s, u'(', u')', from, to)) {
        const QString bounds = s.mid(from + 1, to - from - 1);
        s.remove(from, to - from + 1);
        // A bound the new text does not name is absent, so a record that is given a new mask
        // string never keeps a bound of its previous mask.
        m_minimum = MaskNoMinimum;
        m_maximum = MaskNoMaximum;
        // Splits at the first ';' into at most two terms. Each term is '>' for the minimum or '<'
        // for the maximum followed by a number with '.' as the decimal point, so "(>0;<99.5)"
        // gives 0 and 99.5.
        const qsizetype split = bounds.indexOf(u';');
        const QStringList terms =
            split < 0 ? QStringList{bounds} : QStringList{bounds.left(split), bounds.mid(split + 1)};
        for (const QString& term : terms) {
            if (term.size() < 2)
                continue;
            // A bound whose number cannot be read counts as absent rather than raising an error.
            const auto v = readReal(QStringView(term).mid(1), u'.');
            if (term.at(0) == u'>')
                m_minimum = v ? *v : MaskNoMinimum;
            else if (term.at(0) == u'<')
                m_maximum = v ? *v : MaskNoMaximum;
        }
    }
}

// Writes the form that SetMaskString reads. The length is padded to two digits, and the bounds are
// written with formatGeneral, so a maximum of 1e20 appears as "(<1E20)".
QString TMaskeRecord::GetMaskString() const {
    if (m_kind == mkNone)
        return QString();
    QString s;
    s += QLatin1Char(MaskKindLetters[m_kind]);
    s += u' ';
    s += QString::number(m_length).rightJustified(2, u'0');
    s += u';';
    s += m_partialMask;
    if (!m_default.isEmpty())
        s += u'[' + m_default + u']';
    if (m_fixed && m_fixed->Count() > 0) {
        QStringList items;
        for (int i = 0; i < m_fixed->Count(); ++i)
            items << QString::number(m_fixed->Items(i));
        s += u'{' + items.join(u',') + u'}';
    }
    if (HasMinimum() && HasMaximum())
        s += QStringLiteral("(>") + formatGeneral(m_minimum) + QStringLiteral(";<") +
             formatGeneral(m_maximum) + u')';
    else if (HasMinimum())
        s += QStringLiteral("(>") + formatGeneral(m_minimum) + u')';
    else if (HasMaximum())
        s += QStringLiteral("(<") + formatGeneral(m_maximum) + u')';
    return s;
}

QChar TMaskeRecord::MaskChar(int pos) const {
    return at1(m_partialMask, pos);
}

// index counts from 0 in the list; the result is a 1-based position, or -1 when there is no such
// item.
int TMaskeRecord::FixedPos(int index) const {
    if (!m_fixed || index < 0 || index >= m_fixed->Count())
        return -1;
    return m_fixed->Items(index);
}

QChar TMaskeRecord::FixedChar(int index) const {
    const int pos = FixedPos(index);
    return pos >= 1 ? MaskChar(pos) : QChar();
}

bool TMaskeRecord::IsFixedPos(int pos) const {
    return m_fixed && m_fixed->IndexOf(pos) >= 0;
}

QChar TMaskeRecord::GetDateSeparator() const {
    if (m_kind != mkDate && m_kind != mkTimeStamp)
        throw SurkError(
            QStringLiteral("\"%1\" ist keine Date-Maske (GetDateSeparator !").arg(GetMaskString()));
    // A mask without a partial mask, or without a separator in it, falls back to the engine's date
    // separator. For a timestamp, AddDatum gives the timestamp specification, whose Separator is
    // the date separator.
    const QChar c = m_length > 0 ? AddDatum()->Separator : QChar();
    return c.isNull() ? LocaleDateSeparator() : c;
}

QChar TMaskeRecord::GetTimeSeparator() const {
    if (m_kind != mkTime && m_kind != mkTimeStamp)
        throw SurkError(
            QStringLiteral("\"%1\" ist keine Zeit-Maske (GetTimeSeparator !").arg(GetMaskString()));
    QChar c;
    if (m_length > 0)
        c = m_kind == mkTimeStamp ? AddTimeStamp()->TimeSeparator : AddZeit()->Separator;
    return c.isNull() ? LocaleTimeSeparator() : c;
}

QChar TMaskeRecord::GetDecimalSeparator() const {
    if (m_kind != mkReal)
        throw SurkError(
            QStringLiteral("\"%1\" ist keine Real-Maske (GetDecimalSeparator !").arg(GetMaskString()));
    const QChar c = m_length > 0 ? AddReal()->DecimalSeparator : QChar();
    return c.isNull() ? LocaleDecimalSeparator() : c;
}

QChar GetDateSeparator(const TMaskeRecord* mask) {
    return mask ? mask->GetDateSeparator() : LocaleDateSeparator();
}
QChar GetTimeSeparator(const TMaskeRecord* mask) {
    return mask ? mask->GetTimeSeparator() : LocaleTimeSeparator();
}
QChar GetDecimalSeparator(const TMaskeRecord* mask) {
    return mask ? mask->GetDecimalSeparator() : LocaleDecimalSeparator();
}

QChar TMaskeRecord::SplitChar() const {
    if (m_kind != mkTimeStamp)
        return QChar();
    const int pos = AddTimeStamp()->SplitPos;
    return pos > 0 ? MaskChar(pos) : QChar();
}

// Builds the specification of type T on first use and keeps it until a setter drops it. A cached
// specification of another type raises SurkError.
template <class T> T* TMaskeRecord::specification() const {
    if (!m_spec) {
        auto created = std::make_unique<T>(*this);
        T* p = created.get();
        m_spec = std::move(created);
        return p;
    }
    // dynamic_cast lets a cached derived type serve its base: a cached TAddReal answers a request
    // for TAddInteger.
    T* p = dynamic_cast<T*>(m_spec.get());
    if (!p)
        throw SurkError(QStringLiteral("Ungültige Typumwandlung"));
    return p;
}

TAddInteger* TMaskeRecord::AddInteger() const {
    // Real masks always build TAddReal. Otherwise an earlier AddInteger call would cache a
    // TAddInteger, and a later AddReal would raise SurkError.
    if (m_kind == mkReal)
        return AddReal();
    return specification<TAddInteger>();
}

TAddReal* TMaskeRecord::AddReal() const {
    return specification<TAddReal>();
}

TAddZeit* TMaskeRecord::AddZeit() const {
    // A timestamp answers with its own time part. Building a standalone TAddZeit here would
    // replace nothing and would clash with the cached TAddTimeStamp.
    if (m_kind == mkTimeStamp)
        return AddTimeStamp()->TimePart.get();
    return specification<TAddZeit>();
}

TAddDatum* TMaskeRecord::AddDatum() const {
    if (m_kind == mkTimeStamp)
        return AddTimeStamp();
    return specification<TAddDatum>();
}

TAddTimeStamp* TMaskeRecord::AddTimeStamp() const {
    return specification<TAddTimeStamp>();
}

// Only a record without a partial mask borrows the engine's template of its kind, which starts the
// engine; mkNone and mkMark records are their own layout.
const TMaskeRecord& TMaskeRecord::Layout() const {
    if (m_length > 0)
        return *this;
    switch (m_kind) {
    case mkTime:
        return TimeTemplate();
    case mkDate:
        return DateTemplate();
    case mkTimeStamp:
        return TimeStampTemplate();
    case mkInteger:
        return IntegerTemplate();
    case mkReal:
        return RealTemplate();
    default:
        return *this;
    }
}

// ---- fixed characters ----

void TMaskeRecord::StripFixedChars(QString& text) const {
    // Removes the fixed characters from text, which is laid out as the partial mask is. A fixed
    // position beyond the end of text is not checked.
    if (!m_fixed || m_fixed->Count() == 0)
        return;
    const QString original = text;
    // Works from the end so that removing one character does not shift the positions still to be
    // checked. With "##-##" and position 3 fixed, "12-34" becomes "1234", while "12x34" raises
    // SurkError.
    for (int p = static_cast<int>(text.size()); p >= 1; --p) {
        if (!IsFixedPos(p))
            continue;
        const QChar expected = MaskChar(p);
        if (text.at(p - 1) != expected)
            throw SurkError(QStringLiteral("\"%1\" ist nicht an der Stelle %2 in String \"%3\"")
                                .arg(QString(expected))
                                .arg(p)
                                .arg(original));
        text.remove(p - 1, 1);
    }
}

// Appends the mask characters of the fixed positions that follow directly on the end of text: with
// "##-##" and position 3 fixed, "12" becomes "12-", and "1" stays as it is.
void TMaskeRecord::AppendFixedChars(QString& text) const {
    // Fixed positions beyond the partial mask name no character and are never written.
    while (text.size() < m_length && IsFixedPos(static_cast<int>(text.size()) + 1))
        text += MaskChar(static_cast<int>(text.size()) + 1);
}

QString TMaskeRecord::FillFixedChars(const QString& text) const {
    QString result = text;
    if (m_fixed) {
        // Every fixed position inside the text gets its character, inserted in front of what
        // stood there, in ascending order so that later positions see the shifted text.
        QList<int> positions;
        for (int i = 0; i < m_fixed->Count(); ++i) {
            const int p = m_fixed->Items(i);
            // Positions outside 1..length and duplicate positions are ignored.
            if (p >= 1 && p <= m_length && !positions.contains(p))
                positions << p;
        }
        std::sort(positions.begin(), positions.end());
        for (int p : positions) {
            // Positions are ascending, so once one lies past the end of the text, all later ones
            // do too.
            if (p > result.size())
                break;
            MergeChars(QString(MaskChar(p)), result, p);
        }
    }
    // The inserted characters can push the text past the mask's length, so it is cut back to that
    // length; a mask without a partial mask never cuts.
    if (m_length > 0 && result.size() > m_length)
        result.truncate(m_length);
    return result;
}
