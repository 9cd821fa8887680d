// Keystroke handling of the masked fields: every key runs through these routines together
// with the field's text, caret and selection, and only what they return is shown.

#include "MaskDescription.h"
#include "VELKCheck.h"
#include "VELKMaske.h"
#include "VELKMaskeIntern.h"

#include "Prompts.h"
#include "SurkError.h"

using namespace maskeintern;

namespace {

// MaskKeyPress treats this character as Backspace.
constexpr QChar Backspace(8);

// A caret inside the text and a selection that ends inside it.
void clampCaret(const QString& text, int& caretStart, int& selLength) {
    // A caret of 7 in a 5-character text becomes 5 with selection 0; a caret of 2 with selection
    // 10 keeps 2 and selection 3.
    const int len = static_cast<int>(text.size());
    caretStart = qBound(0, caretStart, len);
    selLength = qBound(0, selLength, len - caretStart);
}

// accepted is a zero-terminated list, and an empty list accepts nothing.
bool fitsOneOf(QChar c, const char16_t* accepted) {
    for (const char16_t* p = accepted; *p; ++p)
        if (c == QChar(*p))
            return true;
    return false;
}

bool isGermanLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == 196 || u == 214 || u == 220 ||
           u == 223 || u == 228 || u == 246 || u == 252;
}

bool isUpperGermanLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || u == 196 || u == 214 || u == 220;
}

// The prefix checks pair this with an unbounded lower bound, so only the maximum limits typing.
TMaskBound upperBoundOf(const TMaskeRecord& mask) {
    return TMaskBound{mask.HasMaximum(), mask.Maximum()};
}

// A refusal: told through why when the caller wants the reason (and then signals the refusal
// itself), else answered with the beep. A refusal always has a reason.
void signalRefusal(QString* why, const TMaskeRecord* mask) {
    if (!why) {
        prompts().beep();
        return;
    }
    // An existing reason is kept, so the first, more specific reason set earlier wins.
    if (why->isEmpty())
        *why = mask ? refusal::expected(*mask) : QStringLiteral("Diese Eingabe passt hier nicht");
}

} // namespace

// Positions are 1-based. In overwrite mode the character at pos is removed first; past the end,
// the piece is simply appended.
void InsertOrOverwrite(const QString& piece, QString& text, int pos) {
    if (pos < 1)
        pos = 1;
    if (!InsertMode() && pos <= text.size())
        text.remove(pos - 1, 1);
    insertAt(text, pos, piece);
}

// Each character is inserted unless the same character already stands there, so a separator is
// never doubled. Merging ':' at 3 into "123" gives "12:3", and into "12:3" changes nothing.
void MergeChars(const QString& piece, QString& text, int start) {
    if (start < 1)
        start = 1;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const qsizetype pos = start + i;
        const QChar c = piece.at(i);
        if (text.size() < pos)
            text.append(c);
        else if (text.at(pos - 1) != c)
            text.insert(pos - 1, c);
    }
}

bool CharFitsMaskChar(QChar c, QChar maskChar, const TMaskeRecord* mask, QChar& stored) {
    // stored receives the character to write, which can differ from c: it is upper-cased for 'A'
    // or replaced by the mask's own separator.
    stored = c;
    const char16_t m = maskChar.unicode();
    switch (m) {
    case u'#':
    case u'T':
    case u'M':
    case u'J':
    case u'h':
    case u'm':
    case u's':
        return isDigit(c);
    case u'+':
        return fitsOneOf(c, u" +-");
    case u'a':
        return isGermanLetter(c);
    case u'A': {
        const QChar upper = c.toUpper();
        if (!isUpperGermanLetter(upper))
            return false;
        stored = upper;
        return true;
    }
    case u'z':
        return true;
    default:
        break;
    }
    // Alternative separator keys count only where the mask character is the kind's own separator.
    // In a date mask with '.' as separator, typing '-' stores '.'.
    if (mask && !maskChar.isNull()) {
        const quint8 kind = mask->Kind();
        if ((kind == mkTime || kind == mkTimeStamp) && maskChar == mask->GetTimeSeparator() &&
            fitsOneOf(c, u",.:")) {
            stored = maskChar;
            return true;
        }
        if ((kind == mkDate || kind == mkTimeStamp) && maskChar == mask->GetDateSeparator() &&
            fitsOneOf(c, u",-.")) {
            stored = maskChar;
            return true;
        }
        if (kind == mkReal && maskChar == mask->GetDecimalSeparator() && fitsOneOf(c, u",.:")) {
            stored = maskChar;
            return true;
        }
    }
    // Any other mask character is fixed and matches only itself.
    return c == maskChar;
}

namespace {

// Masks without partial mask: the character goes in and the prefix check of the kind judges.
void fitWithoutPartialMask(QString& text, int& caretStart, QChar c, bool& accepted, const TMaskeRecord& mask,
                           QString* why) {
    // The character is tried on a copy, inserted at the caret, and the copy replaces the text only
    // when the kind's prefix check accepts it.
    QString candidate = text;
    int k = caretStart;
    InsertOrOverwrite(QString(c), candidate, k + 1);
    switch (mask.Kind()) {
    case mkTime:
        accepted = CheckTimePrefix(candidate, mask.GetTimeSeparator());
        break;
    case mkDate:
        accepted = CheckDatePrefix(candidate, mask.GetDateSeparator());
        break;
    case mkTimeStamp:
        accepted = CheckTimeStampPrefix(candidate, mask.GetTimeSeparator(), mask.GetDateSeparator());
        break;
    case mkInteger:
        accepted = CheckIntegerPrefix(candidate, TMaskBound{}, upperBoundOf(mask), why);
        break;
    case mkReal:
        accepted = CheckRealPrefix(candidate, TMaskBound{}, upperBoundOf(mask), mask.GetDecimalSeparator(), why);
        break;
    case mkMark:
        // A mark field takes a single keystroke: the text is rebuilt by MarkToText and the caret
        // ends at 1.
        accepted = text.isEmpty();
        if (!accepted && why)
            *why = QStringLiteral("Nur ein Zeichen");
        if (accepted) {
            candidate = mask.MarkToText(mask.TextIsMarked(candidate));
            k = 0;
        }
        break;
    default:
        accepted = true;
        break;
    }
    if (accepted) {
        text = candidate;
        caretStart = k + 1;
    }
}

// Integer and real masks: the typed character, a sign place or a decimal separator.
bool fitNumber(const QString& text, QString& work, int& p, int k, QChar c, QChar m, QChar o,
               const TMaskeRecord& mask) {
    // p is the count of places already filled, so MaskChar(p + 1) is the next mask character, and
    // every success moves p past what was written.
    const int len = mask.Length();
    const bool real = mask.Kind() == mkReal;
    const QChar d = real ? mask.GetDecimalSeparator() : QChar();
    QChar next;
    if (CharFitsMaskChar(c, m, &mask, next)) {
        ++p;
        InsertOrOverwrite(QString(o), work, p);
        return true;
    }
    // When a digit is typed at a sign place, a blank fills the sign and the digit goes to the
    // following place.
    if (m == u'+' && p + 1 < len && CharFitsMaskChar(c, mask.MaskChar(p + 2), &mask, next)) {
        InsertOrOverwrite(QString(u' ') + next, work, p + 1);
        p += 2;
        return true;
    }
    // Likewise, a digit typed at the decimal separator's place writes the separator first.
    if (real && m == d && p + 1 < len && CharFitsMaskChar(c, mask.MaskChar(p + 2), &mask, next)) {
        InsertOrOverwrite(QString(d) + next, work, p + 1);
        p += 2;
        return true;
    }
    // In an empty field, a sign typed where a digit is expected is taken as the sign.
    if (m == u'#' && k < len && trimmed(text).isEmpty() && CharFitsMaskChar(c, u'+', &mask, next)) {
        InsertOrOverwrite(QString(next), work, p + 1);
        ++p;
        return true;
    }
    // An early decimal separator jumps to SeparatorPos, with blanks prepended to right-align the
    // integer part and a 0 added when no digit precedes. With SeparatorPos 5, "12" and p 2, two
    // blanks give "  12" and the separator lands at 5.
    if (real && c == d) {
        const int s = mask.AddReal()->SeparatorPos;
        if (s > p) {
            if (p >= 1 && isDigit(at1(work, p))) {
                work.prepend(QString(qMax(s - p - 1, 0), u' '));
            } else {
                insertAt(work, p + 1, QStringLiteral("0"));
                work.prepend(QString(qMax(s - p - 2, 0), u' '));
            }
            insertAt(work, s, QString(d));
            if (CheckRealPrefix(work, TMaskBound{}, TMaskBound{}, d)) {
                p = s;
                return true;
            }
        }
    }
    return false;
}

} // namespace

void Key_CompatibleZeichen(QString& text, int& caretStart, QChar c, bool& accepted, const TMaskeRecord& mask,
                           QString* why) {
    accepted = false;
    int dummy = 0;
    // The caret is clamped with a throw-away selection.
    clampCaret(text, caretStart, dummy);
    const int len = mask.Length();
    // A mask of length 0 has no partial mask and is judged by its content alone.
    if (len == 0) {
        fitWithoutPartialMask(text, caretStart, c, accepted, mask, why);
        if (!accepted && why && why->isEmpty())
            *why = refusal::doesNotFit(c, mask);
        return;
    }
    // Only the first reason given sticks.
    const auto refused = [&](const QString& reason) {
        if (why && why->isEmpty())
            *why = reason;
    };

    QString work = text;
    int p = caretStart;

    // Fixed characters ahead of the caret are the mask's: they are merged in, and typing one
    // of them only moves past it. One already in place is never doubled.
    while (p < len && mask.IsFixedPos(p + 1)) {
        const QChar fixed = mask.MaskChar(p + 1);
        if (p < work.size() && work.at(p) == fixed) {
            if (c == fixed) {
                text = work;
                caretStart = p + 1;
                accepted = true;
                return;
            }
            ++p;
            continue;
        }
        if (c == fixed) {
            InsertOrOverwrite(QString(c), work, p + 1);
            // In insert mode the insertion can push the text past the mask length, and then the
            // key is refused.
            if (work.size() > len) {
                refused(refusal::fieldFull(mask));
                return;
            }
            text = work;
            caretStart = p + 1;
            accepted = true;
            return;
        }
        // A missing fixed character is merged in, and the loop moves on to the next place.
        MergeChars(QString(fixed), work, p + 1);
        ++p;
    }

    // Past the last mask place nothing more fits.
    if (p >= len) {
        refused(refusal::fieldFull(mask));
        return;
    }

    const QChar m = mask.MaskChar(p + 1);
    QChar o;
    const bool fits = CharFitsMaskChar(c, m, &mask, o);
    bool ok = false;

    switch (mask.Kind()) {
    case mkTime:
    case mkDate: {
        const bool time = mask.Kind() == mkTime;
        const QChar sep = time ? mask.GetTimeSeparator() : mask.GetDateSeparator();
        if (fits || c == sep) {
            ok = true;
        } else if (isDigit(c)) {
            MergeChars(QString(sep), work, p + 1);
            ++p;
            ok = true;
        } else {
            refused(refusal::doesNotFit(c, mask));
        }
        if (ok) {
            InsertOrOverwrite(QString(o), work, p + 1);
            // The completion routines get a copy, since work is passed to them as their output.
            const QString candidate = work;
            if (time)
                CompleteTime(candidate, mask, p, ok, work, why);
            else
                CompleteDate(candidate, mask, p, ok, work, why);
        }
        break;
    }
    case mkTimeStamp: {
        if (fits || c == mask.GetDateSeparator() || c == mask.GetTimeSeparator()) {
            ok = true;
        } else if (isDigit(c)) {
            MergeChars(QString(mask.GetDateSeparator()), work, p + 1);
            ++p;
            ok = true;
        } else if (!mask.SplitChar().isNull() && c == mask.SplitChar()) {
            ok = true;
        } else {
            refused(refusal::doesNotFit(c, mask));
        }
        if (ok) {
            InsertOrOverwrite(QString(o), work, p + 1);
            const QString candidate = work;
            CompleteTimeStamp(candidate, mask, p, ok, work, why);
        }
        break;
    }
    case mkInteger:
    case mkReal:
        ok = fitNumber(text, work, p, caretStart, c, m, o, mask);
        if (ok) {
            const QString candidate = work;
            CheckNumber(candidate, mask, p, ok, work, why);
            // fitNumber leaves p on the 1-based place of the last written character, one more than
            // the other kinds use, so p is stepped back to put the caret just after that
            // character.
            if (ok)
                --p;
        } else {
            refused(refusal::doesNotFit(c, mask));
        }
        break;
    case mkText:
        ok = fits;
        if (ok)
            InsertOrOverwrite(QString(o), work, p + 1);
        else
            refused(refusal::doesNotFit(c, mask));
        break;
    case mkMark:
        // Only an empty field takes a mark; the typed key decides marked or unmarked through
        // TextIsMarked.
        ok = text.isEmpty();
        if (!ok)
            refused(QStringLiteral("Nur ein Zeichen"));
        if (ok) {
            work = mask.MarkToText(mask.TextIsMarked(QString(c)));
            p = 0;
        }
        break;
    default:
        throw SurkError(QStringLiteral("In der Unit \"VELKMaske\" muss \"%1\" noch implementiert werden !")
                            .arg(QStringLiteral("procedure Key_CompatibleZeichen")));
    }

    // When the text overflows, the full-field reason is set first and therefore wins over the
    // general reason below.
    if (ok && work.size() > len)
        refused(refusal::fieldFull(mask));
    if (!ok || work.size() > len) {
        refused(refusal::doesNotFit(c, mask));
        return;
    }
    text = work;
    caretStart = p + 1;
    accepted = true;
}

void MaskKeyDown(const QString& text, const TMaskeRecord* mask, int& caretStart, QString& result, int& key,
                 int& selLength, QString* why) {
    // Only Insert and Delete are handled. Any other key passes through with key unchanged and
    // result equal to text.
    if (why)
        why->clear();
    result = text;
    clampCaret(text, caretStart, selLength);
    // Insert flips the insert/overwrite mode that InsertOrOverwrite reads, and key 0 marks the key
    // as consumed.
    if (key == MaskKeyInsert) {
        ToggleInsertMode();
        key = 0;
        return;
    }
    if (key != MaskKeyDelete)
        return;
    // Delete on an empty field fills in the mask's default instead.
    if (text.isEmpty()) {
        if (mask)
            mask->ApplyDefault(result, caretStart, selLength);
    } else {
        // Without a selection, the one character at the caret is removed. The text up to the caret
        // is then validated, and a refusal restores the original text.
        const int n = selLength > 0 ? selLength : 1;
        result.remove(caretStart, n);
        if (mask && !mask->Validate(result.left(caretStart), false, why)) {
            result = text;
            signalRefusal(why, mask);
        }
    }
    key = 0;
    selLength = 0;
}

namespace {

// Each punctuation key accepted as a separator is replaced by the mask's own separator, so
// CharFitsMaskChar later sees the real one.
QChar normalisedSeparator(QChar ch, const TMaskeRecord& mask, int caretStart) {
    switch (mask.Kind()) {
    case mkTime:
        return fitsOneOf(ch, u",.:") ? mask.GetTimeSeparator() : ch;
    case mkDate:
        return fitsOneOf(ch, u",-.") ? mask.GetDateSeparator() : ch;
    case mkReal:
        return fitsOneOf(ch, u",.") ? mask.GetDecimalSeparator() : ch;
    case mkTimeStamp: {
        if (!fitsOneOf(ch, u",-.:"))
            return ch;
        const TAddTimeStamp* ts = mask.Layout().AddTimeStamp();
        // For timestamps, the caret's side of SplitPos decides whether the key becomes the time
        // separator or the date separator.
        const bool beforeSplit = caretStart < ts->SplitPos;
        const bool inTime = (beforeSplit && ts->TimeFirst) || (!beforeSplit && !ts->TimeFirst);
        return inTime ? mask.GetTimeSeparator() : mask.GetDateSeparator();
    }
    default:
        return ch;
    }
}

} // namespace

void MaskKeyPress(const QString& text, const TMaskeRecord* mask, int& caretStart, QString& result, QChar& ch,
                  int& selLength, QString* why) {
    if (why)
        why->clear();
    result = text;
    clampCaret(text, caretStart, selLength);
    if (mask)
        ch = normalisedSeparator(ch, *mask, caretStart);

    if (ch == Backspace) {
        const int before = caretStart;
        // Without a selection, the character before the caret is removed. A refusal restores both
        // the text and the caret.
        int n = selLength;
        if (n == 0) {
            n = 1;
            --caretStart;
        }
        if (caretStart >= 0) {
            result.remove(caretStart, n);
            if (mask && !mask->Validate(result.left(caretStart), false, why)) {
                result = text;
                caretStart = before;
                signalRefusal(why, mask);
            }
            ch = QChar();
            selLength = 0;
            return;
        }
        // Backspace at the very start without selection.
        caretStart = 0;
        // At the start of an empty field, Backspace fills in the default fully selected; on
        // non-empty text only the caret is set, and ch stays Backspace.
        if (text.isEmpty()) {
            if (mask)
                mask->ApplyDefault(result, caretStart, selLength);
            ch = QChar();
            selLength = static_cast<int>(result.size());
        }
        return;
    }

    const int caretBefore = caretStart;
    const int selBefore = selLength;
    if (selLength > 0) {
        // In overwrite mode the first selected character is kept, so the key overwrites it.
        if (InsertMode())
            result.remove(caretStart, selLength);
        else
            result.remove(caretStart + 1, selLength - 1);
    }
    bool accepted = true;
    if (mask)
        Key_CompatibleZeichen(result, caretStart, ch, accepted, *mask, why);
    else
        InsertOrOverwrite(QString(ch), result, ++caretStart);
    if (accepted) {
        selLength = 0;
    } else {
        // A refused key restores text, caret and selection exactly as they were.
        signalRefusal(why, mask);
        result = text;
        caretStart = caretBefore;
        selLength = selBefore;
    }
    ch = QChar();
}

void MaskSetText(const QString& value, const TMaskeRecord* mask, bool defaultAllowed, QString& result,
                 int& selLength, int& caretStart) {
    result = value;
    // Without a mask, or with kind mkNone, the value is used unchanged.
    if (!mask || mask->Kind() == mkNone)
        return;
    // Only an empty value with defaults allowed takes the default. Otherwise the value is
    // normalised, and a SurkError from the converters reaches the caller.
    if (value.isEmpty() && defaultAllowed)
        mask->ApplyDefault(result, caretStart, selLength);
    else
        mask->NormalizeText(result);
}

bool MaskTextAccepted(const QString& text, const TMaskeRecord* mask, QString& result, QString* why) {
    if (why)
        why->clear();
    result = text;
    bool valid = mask ? mask->Validate(result, true, why) : true;
    if (valid && mask) {
        // A SurkError from normalising counts as invalid, and result then goes back to the
        // original text.
        try {
            mask->NormalizeText(result);
        } catch (const SurkError&) {
            valid = false;
        }
    }
    if (!valid) {
        result = text;
        if (why && why->isEmpty())
            *why = mask ? refusal::expected(*mask) : QStringLiteral("Diese Eingabe passt hier nicht");
    }
    return valid;
}

void MaskExitCheck(const QString& text, const TMaskeRecord* mask, QString& result, bool& valid, QString* why) {
    valid = MaskTextAccepted(text, mask, result, why);
    // With nowhere to report the reason, the refusal is signalled by a beep.
    if (!valid && !why)
        prompts().beep();
}
