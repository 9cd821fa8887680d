#pragma once

#include "simpleClass.h"

#include <QChar>
#include <QDate>
#include <QString>
#include <functional>
#include <memory>

// The mask engine: parsed masks, their layouts, the conversions between a field's text and
// its value, and the keystroke routines of the masked edits. Text is handled as QString whose
// characters are the program's Windows-1252 characters; positions inside the algorithms are
// 1-based, caret values count the characters before the caret.

enum TMaskKind : quint8 {
    mkNone = 0,
    mkTime = 1,
    mkDate = 2,
    mkTimeStamp = 3,
    mkInteger = 4,
    mkReal = 5,
    mkText = 6,
    mkMark = 7,
};

// Kind letters indexed by kind number.
inline constexpr char MaskKindLetters[] = " TDSIRAX";

// How a year typed with two digits is completed: by the century rule (within 50 years after
// the current year), or to the latest year that is not after the current one (dates of the
// past: a birth, an anaesthesia).
enum class TYearCompletion : quint8 { Century, NotAfterThisYear };

// Marker for "no number" in integer conversions.
inline constexpr int MaskNoValue = -2147483647;
// Bound sentinels; a bound equal to its sentinel counts as absent. The no-minimum sentinel
// also stands for "no number" in real conversions.
inline constexpr double MaskNoMinimum = -1.7e308;
inline constexpr double MaskNoMaximum = 1.7e308;

// Virtual key codes the engine reacts to.
inline constexpr int MaskKeyInsert = 45;
inline constexpr int MaskKeyDelete = 46;

class TMaskeRecord;
class TAddInteger;
class TAddReal;
class TAddZeit;
class TAddDatum;
class TAddTimeStamp;

// Kind-specific layout data derived from a mask's partial mask.
class TAdditionalSpecification {
public:
    explicit TAdditionalSpecification(const TMaskeRecord& /*mask*/) {}
    virtual ~TAdditionalSpecification() = default;
    TAdditionalSpecification(const TAdditionalSpecification&) = delete;
    TAdditionalSpecification& operator=(const TAdditionalSpecification&) = delete;
};

class TAddInteger : public TAdditionalSpecification {
public:
    explicit TAddInteger(const TMaskeRecord& mask);
    // Characters of the partial mask without its fixed characters.
    int Width = 0;
};

class TAddReal : public TAddInteger {
public:
    explicit TAddReal(const TMaskeRecord& mask);
    QChar DecimalSeparator; // null when the mask has none
    int SeparatorPos = 0;   // 1-based in the full partial mask, 0 when none
    int Decimals = 0;
};

// Parts of a time: 1 hours "hh", 2 minutes "mm", 3 seconds "ss".
class TAddZeit : public TAdditionalSpecification {
public:
    enum : quint8 { pkNone = 0, pkHours = 1, pkMinutes = 2, pkSeconds = 3 };

    explicit TAddZeit(const TMaskeRecord& mask);

    // Value of part i (1..3) read from text, -1 when it cannot be read. With fill, missing
    // leading zeros are written into text.
    int ReadPart(int i, bool fill, QString& text) const;
    QString FormatPart(int i, int value) const;

    QChar Separator;
    quint8 PartKind[3] = {0, 0, 0};
    int PartPos[3] = {0, 0, 0};
};

// Parts of a date: 1 day "TT", 2 month "MM", 3 two-digit year "JJ", 4 four-digit year "JJJJ".
class TAddDatum : public TAdditionalSpecification {
public:
    enum : quint8 { pkNone = 0, pkDay = 1, pkMonth = 2, pkYear2 = 3, pkYear4 = 4 };

    explicit TAddDatum(const TMaskeRecord& mask);

    int ReadPart(int i, bool fill, QString& text) const;
    QString FormatPart(int i, int value) const;
    int PartWidth(int i) const;

    QChar Separator;
    quint8 PartKind[3] = {0, 0, 0};
    int PartPos[3] = {0, 0, 0};
    // The record's rule for years typed with two digits.
    TYearCompletion YearCompletion = TYearCompletion::Century;

protected:
    TAddDatum(const TMaskeRecord& mask, bool deferLayout);
    void initLayout(const TMaskeRecord& layoutSource);
};

// Date and time in one text. The inherited date fields hold the date component.
class TAddTimeStamp : public TAddDatum {
public:
    explicit TAddTimeStamp(const TMaskeRecord& mask);
    ~TAddTimeStamp() override;

    QChar TimeSeparator;
    int SplitPos = 0; // 1-based position of the split character, 0 or less when none
    std::unique_ptr<TMaskeRecord> SubMask;
    bool TimeFirst = false;
    bool HasTime = false;
    bool HasDate = false;
    std::unique_ptr<TAddZeit> TimePart;
};

class TMaskeRecord {
public:
    TMaskeRecord();
    explicit TMaskeRecord(const QString& maskString);
    virtual ~TMaskeRecord();
    TMaskeRecord(const TMaskeRecord&) = delete;
    TMaskeRecord& operator=(const TMaskeRecord&) = delete;

    // Copies kind, partial mask, default, bounds, fixed positions and the year completion; none
    // resets the record.
    virtual void Assign(const TMaskeRecord* source);

    void SetMaskString(const QString& maskString);
    QString GetMaskString() const;

    quint8 Kind() const { return m_kind; }
    void SetKind(quint8 kind);
    const QString& PartialMask() const { return m_partialMask; }
    void SetPartialMask(const QString& partialMask);
    int Length() const { return m_length; }
    const QString& Default() const { return m_default; }
    void SetDefault(const QString& text) { m_default = text; }
    double Minimum() const { return m_minimum; }
    void SetMinimum(double value) { m_minimum = value; }
    double Maximum() const { return m_maximum; }
    void SetMaximum(double value) { m_maximum = value; }
    // Not part of the mask string: a parsed string leaves it as it is.
    TYearCompletion YearCompletion() const { return m_yearCompletion; }
    void SetYearCompletion(TYearCompletion rule);
    bool HasMinimum() const { return m_minimum != MaskNoMinimum; }
    bool HasMaximum() const { return m_maximum != MaskNoMaximum; }

    // Null when the mask names no fixed positions.
    const TIntegerList* FixedPositions() const { return m_fixed.get(); }
    // Replaces the fixed positions (none removes the list); the layout is derived anew.
    void SetFixedPositions(const TIntegerList* positions);

    // Character at a 1-based position, null beyond the partial mask.
    QChar MaskChar(int pos) const;
    // Fixed position at a 0-based list index, -1 when there is none.
    int FixedPos(int index) const;
    QChar FixedChar(int index) const;
    bool IsFixedPos(int pos) const;

    QChar GetDateSeparator() const;
    QChar GetTimeSeparator() const;
    QChar GetDecimalSeparator() const;
    // Character between the components of a time stamp, null for other kinds.
    QChar SplitChar() const;

    TAddInteger* AddInteger() const;
    TAddReal* AddReal() const;
    TAddZeit* AddZeit() const;
    TAddDatum* AddDatum() const;
    TAddTimeStamp* AddTimeStamp() const;

    void StripFixedChars(QString& text) const;
    void AppendFixedChars(QString& text) const;
    QString FillFixedChars(const QString& text) const;

    int TextToSeconds(const QString& text) const;
    double TextToTime(const QString& text) const;
    double TextToDate(const QString& text) const;
    int TextToDayNumber(const QString& text) const;
    double TextToTimeStamp(const QString& text) const;
    int TextToInteger(const QString& text) const;
    double TextToReal(const QString& text) const;
    bool TextIsMarked(const QString& text) const;

    QString SecondsToText(int seconds) const;
    QString TimeToText(double value) const;
    QString DateToText(double value) const;
    QString DayNumberToText(int dayNumber) const;
    QString TimeStampToText(double value) const;
    QString IntegerToText(int value) const;
    QString RealToText(double value) const;
    QString MarkToText(bool marked) const;

    // Fills an empty text with the mask's default and places caret and selection.
    void ApplyDefault(QString& text, int& caretStart, int& selLength) const;
    // Rewrites text in the canonical form of the mask; conversion errors reach the caller.
    void NormalizeText(QString& text) const;

    // why, when given, tells on a refusal what is expected (see VELKCheck.h).
    bool CheckCharacters(const QString& text, QString* why = nullptr) const;
    // whole: the text is finished input; otherwise it is the part before the caret.
    bool Validate(const QString& text, bool whole, QString* why = nullptr) const;

    // The record whose layout conversions use: this one, or the kind's default template
    // while the partial mask is empty.
    const TMaskeRecord& Layout() const;

private:
    void dropSpecification() const;
    template <class T> T* specification() const;

    quint8 m_kind = mkNone;
    QString m_partialMask;
    int m_length = 0;
    QString m_default;
    std::unique_ptr<TIntegerList> m_fixed;
    double m_minimum = MaskNoMinimum;
    double m_maximum = MaskNoMaximum;
    TYearCompletion m_yearCompletion = TYearCompletion::Century;
    mutable std::unique_ptr<TAdditionalSpecification> m_spec;
};

// Separators asked of a record or of none (then the locale snapshot).
QChar GetDateSeparator(const TMaskeRecord* mask);
QChar GetTimeSeparator(const TMaskeRecord* mask);
QChar GetDecimalSeparator(const TMaskeRecord* mask);
// Conversions that also work without a record.
int TextToInteger(const TMaskeRecord* mask, const QString& text);
double TextToReal(const TMaskeRecord* mask, const QString& text);

// Engine start takes the locale separators, builds the default templates and switches to
// insert mode. The engine starts by itself on first use; the program ends it at exit.
void MaskEngineStart();
void MaskEngineEnd();
QChar LocaleDecimalSeparator();
QChar LocaleDateSeparator();
QChar LocaleTimeSeparator();
const TMaskeRecord& DateTemplate();
const TMaskeRecord& TimeTemplate();
const TMaskeRecord& TimeStampTemplate();
const TMaskeRecord& IntegerTemplate();
const TMaskeRecord& RealTemplate();

// Century rule for a two-digit year, relative to the current year of appclock.
int CenturyYear(int twoDigitYear);
// The latest year ending in the two digits that is not after the current year of appclock.
int PastYear(int twoDigitYear);
int CompleteYear(int twoDigitYear, TYearCompletion rule);

// Date values: days since 30 December 1899, the fraction being the time of day.
double EncodeMaskDate(int year, int month, int day);
void DecodeMaskDate(double value, int& year, int& month, int& day);
// A date value as a date (its whole days, counted down for a fraction before 30 December
// 1899) and back.
QDate MaskDateToDate(double value);
double DateToMaskDate(const QDate& date);
double EncodeMaskTime(int hours, int minutes, int seconds);

// ---- keystroke handling, shared by all masked fields ----

using TInsertModeChangeEvent = std::function<void(int tag, bool insertMode, const QString& label)>;

bool InsertMode();
void ToggleInsertMode();
// Called after every change of the insert mode with "Einf" or "Üb"; an empty handler unsets it.
void SetOnInsertModeChange(TInsertModeChangeEvent handler, int tag = 0);

void InsertOrOverwrite(const QString& piece, QString& text, int pos);
void MergeChars(const QString& piece, QString& text, int start);
bool CharFitsMaskChar(QChar c, QChar maskChar, const TMaskeRecord* mask, QChar& stored);

// A refused key or text is answered with the beep. With why given, the routine does not beep
// but tells in why, in a short German text, what the field expects ("Tag 31 gibt es im
// November nicht"), and the caller signals the refusal; why is empty when nothing was
// refused.
void MaskKeyDown(const QString& text, const TMaskeRecord* mask, int& caretStart, QString& result, int& key,
                 int& selLength, QString* why = nullptr);
void MaskKeyPress(const QString& text, const TMaskeRecord* mask, int& caretStart, QString& result, QChar& ch,
                  int& selLength, QString* why = nullptr);
// why: set on a refusal only (it never beeps).
void Key_CompatibleZeichen(QString& text, int& caretStart, QChar c, bool& accepted, const TMaskeRecord& mask,
                           QString* why = nullptr);
void MaskSetText(const QString& value, const TMaskeRecord* mask, bool defaultAllowed, QString& result,
                 int& selLength, int& caretStart);
void MaskExitCheck(const QString& text, const TMaskeRecord* mask, QString& result, bool& valid,
                   QString* why = nullptr);
// The judgement of MaskExitCheck without the beep: whether the finished text is accepted, and
// the text as the leave would normalise it (the text unchanged when refused); why as above.
bool MaskTextAccepted(const QString& text, const TMaskeRecord* mask, QString& result, QString* why = nullptr);
