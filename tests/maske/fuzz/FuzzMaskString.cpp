// Fuzz target: a mask string is parsed, printed and parsed again, and a text is run through
// the mask's checks and conversions. Input: mask string, line feed, text (Windows-1252).
// Only SurkError may leave the engine; anything else, and every sanitizer report, is a fault.

#include "FuzzSupport.h"

#include "VELKCheck.h"
#include "VELKMaske.h"

#include <QRegularExpression>
#include <cstdlib>

namespace {

// Layouts the stability check below holds for: parts with one separator (no digit) between
// each two of them, and for time stamps the two components with one split character.
// Masks outside this (TTMM, digits as separators) are written differently from how they
// are read, a property of the mask language itself.
bool wellFormedLayout(const TMaskeRecord& m) {
    if (m.Kind() != mkDate && m.Kind() != mkTime && m.Kind() != mkTimeStamp)
        return true;
    if (m.Length() == 0)
        return true;
    if (m.FixedPositions() && m.FixedPositions()->Count() > 0)
        return false;
    static const QString date =
        QStringLiteral("(TT|MM|JJJJ|JJ)(?:([^0-9TMJhms])(?:TT|MM|JJJJ|JJ)(?:\\2(?:TT|MM|JJJJ|JJ))?)?");
    static const QString time =
        QStringLiteral("(hh|mm|ss)(?:([^0-9TMJhms])(?:hh|mm|ss)(?:\\2(?:hh|mm|ss))?)?");
    static const QRegularExpression dateOnly(QStringLiteral("^") + date + QStringLiteral("$"));
    static const QRegularExpression timeOnly(QStringLiteral("^") + time + QStringLiteral("$"));
    if (m.Kind() == mkDate)
        return dateOnly.match(m.PartialMask()).hasMatch();
    if (m.Kind() == mkTime)
        return timeOnly.match(m.PartialMask()).hasMatch();
    const QString& pm = m.PartialMask();
    for (qsizetype i = 1; i + 1 < pm.size(); ++i) {
        const QString first = pm.left(i), second = pm.mid(i + 1);
        const QChar split = pm.at(i);
        if (split.isDigit() || QStringLiteral("TMJhms:.,-").contains(split))
            continue;
        if ((dateOnly.match(first).hasMatch() && timeOnly.match(second).hasMatch()) ||
            (timeOnly.match(first).hasMatch() && dateOnly.match(second).hasMatch()))
            return m.GetDateSeparator() != m.GetTimeSeparator() && m.GetDateSeparator() != split &&
                   m.GetTimeSeparator() != split;
    }
    return false;
}

void exerciseText(const TMaskeRecord& m, const QString& text) {
    surkfuzz::guarded([&] { m.Validate(text, true); });
    surkfuzz::guarded([&] { m.Validate(text, false); });
    surkfuzz::guarded([&] { m.CheckCharacters(text); });
    surkfuzz::guarded([&] {
        const bool valid = m.Validate(text, true);
        QString s = text;
        m.NormalizeText(s);
        // A valid text, once normalised, stays as it is; not so for check marks, whose mark
        // text may hold the check character, and real masks whose separator is no separator.
        if (!valid || m.Kind() == mkMark || !wellFormedLayout(m))
            return;
        if (m.Kind() == mkReal && m.GetDecimalSeparator() != u',' && m.GetDecimalSeparator() != u'.')
            return;
        QString again = s;
        m.NormalizeText(again);
        if (again != s)
            surkfuzz::fail("normalising a valid text twice changed it");
    });
    surkfuzz::guarded([&] { m.IntegerToText(m.TextToInteger(text)); });
    surkfuzz::guarded([&] { m.RealToText(m.TextToReal(text)); });
    surkfuzz::guarded([&] { m.MarkToText(m.TextIsMarked(text)); });
    surkfuzz::guarded([&] { m.FillFixedChars(text); });
    surkfuzz::guarded([&] {
        QString s;
        int caret = 0, sel = 0;
        m.ApplyDefault(s, caret, sel);
    });
    surkfuzz::guarded([&] {
        QString result;
        bool valid = false;
        MaskExitCheck(text, &m, result, valid);
        if (!valid && result != text)
            surkfuzz::fail("an invalid text was changed on leaving");
    });
    surkfuzz::guarded([&] {
        int caret = static_cast<int>(text.size()) / 2;
        bool accepted = false;
        QString result;
        switch (m.Kind()) {
        case mkDate:
            CompleteDate(text, m, caret, accepted, result);
            break;
        case mkTime:
            CompleteTime(text, m, caret, accepted, result);
            break;
        case mkTimeStamp:
            CompleteTimeStamp(text, m, caret, accepted, result);
            break;
        case mkInteger:
        case mkReal:
            CheckNumber(text, m, caret, accepted, result);
            break;
        default:
            break;
        }
    });
    for (QChar c : {QChar(u'.'), QChar(u':'), QChar(u',')}) {
        TMaskBound lo{true, m.Minimum()}, hi{true, m.Maximum()};
        CheckDatePrefix(text, c);
        CheckTimePrefix(text, c);
        CheckTimeStampPrefix(text, c, QChar(u'.'));
        CheckIntegerPrefix(text, lo, hi);
        CheckRealPrefix(text, lo, hi, c);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    surkfuzz::setUp();
    if (size > 600)
        return 0;
    const QString input = surkfuzz::decode(data, size);
    const qsizetype nl = input.indexOf(u'\n');
    const QString maskString = nl < 0 ? input : input.left(nl);
    const QString text = nl < 0 ? QString() : input.mid(nl + 1);

    TMaskeRecord m;
    bool parsed = true;
    try {
        m.SetMaskString(maskString);
    } catch (const SurkError&) {
        parsed = false;
    }
    const QString printed = m.GetMaskString();
    if (printed.size() != 0 && m.Kind() == mkNone)
        surkfuzz::fail("kind 0 printed as a mask");

    // A printed mask always parses, and printing it again gives the same text as long as its
    // length fits two digits and nothing at its end is lost to trimming.
    TMaskeRecord again;
    try {
        again.SetMaskString(printed);
    } catch (const SurkError&) {
        surkfuzz::fail("printed mask does not parse");
    }
    if (parsed && m.Length() < 100 && !printed.isEmpty() && printed.back().unicode() > 32 &&
        again.GetMaskString() != printed)
        surkfuzz::fail("print, parse, print is not stable");

    again.Assign(&m);
    if (again.GetMaskString() != printed)
        surkfuzz::fail("Assign lost part of the mask");

    exerciseText(m, text);
    return 0;
}
