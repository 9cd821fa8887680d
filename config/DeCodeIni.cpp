/*
 * Reads and rewrites INI files as a list of raw byte lines, each keeping its own line ending, so a
 * write changes only the line it touches or adds. After every load and write, reindex builds a
 * table of sections (header, end, key lines) with case-folded lookups, which find and findSection
 * use. WriteIniValue edits a copy of the lines, saves it through QSaveFile and only then adopts
 * it. TCodeDecodeIniFile can transform values: ScrambleText turns each byte into a six-digit group
 * and shifts the characters, unscramble reverses that, and DecideCodingMode leaves it on only when
 * the marker key reads back as DecoderMarkerText.
 */
#include "DeCodeIni.h"

#include "Cp1252.h"
#include "IntText.h"
#include "SurkError.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>

namespace {

constexpr int BufferStep = 2047;

// The transformation's constants. 255 * Multiplier * n + Addend must stay below 10^6 for
// every position n of a value, which allows values of up to 1301 characters.
constexpr int Multiplier = 3;
constexpr int Addend = 4711;
// Characters at positions 1 to 10 of the digit string are shifted by BaseShift plus their
// position, later ones by BaseShift alone.
constexpr int BaseShift = 7;
constexpr int Threshold = 11;
constexpr int GroupWidth = 6;

std::optional<QString> unscramble(const QString& Text, QByteArray* badGroup);

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArray trimBlanks(const QByteArray& bytes) {
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    // Only spaces and tabs count as blanks here, unlike trimControl.
    while (begin < end && isBlank(bytes[begin]))
        ++begin;
    while (end > begin && isBlank(bytes[end - 1]))
        --end;
    return bytes.mid(begin, end - begin);
}

// Removes the characters with codes 0 to 32 at both ends.
QString trimControl(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// The name of a section header line ("[name]"), or nothing for other lines.
std::optional<QByteArray> sectionName(const QByteArray& line) {
    const QByteArray t = trimBlanks(line);
    if (!t.startsWith('['))
        return std::nullopt;
    // A header without ']' takes the rest of the line as its name, and text after ']' is ignored:
    // "[Main] x" gives "Main".
    qsizetype close = t.indexOf(']');
    if (close < 0)
        close = t.size();
    return trimBlanks(t.mid(1, close - 1));
}

struct KeyLine {
    QByteArray key;
    qsizetype valueStart = 0; // first byte of the value after the blanks following '='
};

std::optional<KeyLine> keyLine(const QByteArray& line) {
    // Only the first '=' splits, so a value may hold more of them; a line without '=' or with an
    // empty key is no key line.
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    KeyLine k;
    k.key = trimBlanks(line.left(eq));
    if (k.key.isEmpty())
        return std::nullopt;
    k.valueStart = eq + 1;
    // valueStart is kept so that WriteIniValue can keep the original "key = " prefix.
    while (k.valueStart < line.size() && isBlank(line[k.valueStart]))
        ++k.valueStart;
    return k;
}

QByteArray valueOf(const QByteArray& line, const KeyLine& k) {
    QByteArray v = trimBlanks(line.mid(k.valueStart));
    // Matching quotes of either kind around the whole value are removed: "\"a b\"" reads as "a b",
    // and a lone quote stays.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

// Names match without regard to case: they are compared case-folded.
QString folded(const QByteArray& name) {
    // Decoding before folding lets "ÄRZTE" and "ärzte" match.
    return cp1252::decode(name).toCaseFolded();
}

} // namespace

// (999999 - 4711) / 765 = 1301; a byte of 255 at position 1301 gives 765 * 1301 + 4711 = 999976,
// still six digits.
const int ScrambleMaxLength = (999999 - Addend) / (255 * Multiplier);

TDynBufferIniFile::TDynBufferIniFile(const QString& fileName) : m_fileName(fileName) {
    load();
}

TDynBufferIniFile::~TDynBufferIniFile() = default;

void TDynBufferIniFile::load() {
    m_lines.clear();
    QFile file(m_fileName);
    // A missing or unreadable file reads as an empty one: every read gives its default.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = file.readAll();
    qsizetype pos = 0;
    while (pos < data.size()) {
        const qsizetype nl = data.indexOf('\n', pos);
        Line line;
        if (nl < 0) {
            line.text = data.mid(pos);
            pos = data.size();
        } else {
            line.text = data.mid(pos, nl - pos);
            line.ending = "\n";
            pos = nl + 1;
        }
        // A carriage return before the line feed moves into the ending, so a CR LF file keeps CR
        // LF when it is rewritten.
        if (line.text.endsWith('\r')) {
            line.text.chop(1);
            line.ending.prepend('\r');
        }
        m_lines.append(line);
    }
    // New lines take a bare LF only when the first line ends so.
    if (!m_lines.isEmpty() && m_lines.front().ending == "\n")
        m_newLineEnding = "\n";
    reindex();
}

void TDynBufferIniFile::reindex() {
    m_sections.clear();
    m_sectionByName.clear();
    for (int i = 0; i < m_lines.size(); ++i) {
        if (const auto name = sectionName(m_lines[i].text)) {
            // A new header ends the previous section at its own line.
            if (!m_sections.isEmpty())
                m_sections.back().end = i;
            m_sections.append(SectionIndex{i, -1, {}, {}});
            const QString key = folded(*name);
            // Only the first section of a name enters the lookup, so keys under a later header of
            // the same name are not found by find.
            if (!m_sectionByName.contains(key))
                m_sectionByName.insert(key, int(m_sections.size()) - 1);
            continue;
        }
        if (m_sections.isEmpty())
            continue; // a key before the first section belongs to none
        if (const auto k = keyLine(m_lines[i].text)) {
            SectionIndex& section = m_sections.back();
            section.keyLines.append(i);
            const QString key = folded(k->key);
            // Likewise only the first key of a name in a section is found; keyLines still lists
            // every key line.
            if (!section.keys.contains(key))
                section.keys.insert(key, i);
        }
    }
    // The last section runs to the end of the file.
    if (!m_sections.isEmpty())
        m_sections.back().end = int(m_lines.size());
}

void TDynBufferIniFile::save(const QList<Line>& lines) const {
    // QSaveFile replaces the file only on commit, so a failed write leaves the old file as it was.
    QSaveFile file(m_fileName);
    auto fail = [&] {
        throw SurkError(QStringLiteral("Die INI-Datei \"%1\" kann nicht geschrieben werden.\r\n%2")
                            .arg(m_fileName, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    for (const Line& line : lines) {
        if (file.write(line.text) != line.text.size() || file.write(line.ending) != line.ending.size())
            fail();
    }
    if (!file.commit())
        fail();
}

const TDynBufferIniFile::SectionIndex* TDynBufferIniFile::findSection(const QString& Section) const {
    const auto it = m_sectionByName.constFind(Section.toCaseFolded());
    // The pointer is into m_sections and holds only until the next reindex.
    return it == m_sectionByName.cend() ? nullptr : &m_sections[*it];
}

TDynBufferIniFile::KeyRef TDynBufferIniFile::find(const QString& Section, const QString& Ident) const {
    KeyRef ref;
    const SectionIndex* section = findSection(Section);
    if (!section)
        return ref;
    ref.section = section->header;
    ref.key = section->keys.value(Ident.toCaseFolded(), -1);
    return ref;
}

// Growth example: at size 2047, a length of 2045 reaches 2047 - 2 and grows the size to 4094.
void TDynBufferIniFile::noteRead(qsizetype length) {
    // The platform's reader reports a value that fills the buffer up to two bytes as
    // possibly cut and reads it again with a larger buffer.
    while (length >= m_bufferSize - 2)
        m_bufferSize += BufferStep;
}

QString TDynBufferIniFile::ReadIniValue(const QString& Section, const QString& Ident,
                                        const QString& Default) {
    const KeyRef ref = find(Section, Ident);
    if (ref.key < 0) {
        // A returned default counts toward the buffer size like a value read from the file.
        noteRead(Default.size());
        return Default;
    }
    const QByteArray& text = m_lines[ref.key].text;
    // keyLine cannot fail here, because reindex indexed this line as a key line.
    const QByteArray value = valueOf(text, *keyLine(text));
    noteRead(value.size());
    return cp1252::decode(value);
}

void TDynBufferIniFile::WriteIniValue(const QString& Section, const QString& Ident, const QString& Value) {
    // Encoding comes first, so a value Windows-1252 cannot hold throws before anything changes.
    const QByteArray value = cp1252::encode(Value);
    const KeyRef ref = find(Section, Ident);
    // The work is done on a copy, so m_lines stays as it was if save throws.
    QList<Line> lines = m_lines;
    // A last line without a line feed (none at all, or a lone carriage return) gets one, so
    // that what is added starts a line of its own.
    auto endLastLine = [&] {
        if (!lines.isEmpty() && !lines.back().ending.endsWith('\n'))
            lines.back().ending = m_newLineEnding;
    };
    auto newKeyLine = [&] {
        return Line{m_keyIndent + cp1252::encode(Ident) + m_keySeparator + value, m_newLineEnding};
    };

    if (ref.key >= 0) {
        Line& line = lines[ref.key];
        // Everything up to the value is kept (indent, key spelling, blanks around '='); the old
        // value and its quotes are replaced.
        line.text = line.text.left(keyLine(line.text)->valueStart) + value;
    } else if (ref.section >= 0) {
        // After the section's last non-empty line, so blank separator lines stay last.
        int at = findSection(Section)->end;
        // Example: header at 3, a key at 4, a blank at 5 and end 6: at moves back to 5, so the key
        // goes in before the blank.
        while (at > ref.section + 1 && trimBlanks(lines[at - 1].text).isEmpty())
            --at;
        // Appending at the end of the file: the former last line first gets a line end.
        if (at == lines.size())
            endLastLine();
        lines.insert(at, newKeyLine());
    } else {
        endLastLine();
        // A new section is set off by one blank line, unless the last line is blank already.
        if (!lines.isEmpty() && !trimBlanks(lines.back().text).isEmpty())
            lines.append(Line{QByteArray(), m_newLineEnding});
        lines.append(Line{'[' + cp1252::encode(Section) + ']', m_newLineEnding});
        lines.append(newKeyLine());
    }
    save(lines);
    m_lines = lines;
    // The insertion shifted the line numbers, so the index is rebuilt.
    reindex();
}

void TDynBufferIniFile::ListSections(QStringList& List) const {
    List.clear();
    for (const Line& line : m_lines) {
        // Lists every header in file order, duplicates included, in the file's spelling.
        if (const auto name = sectionName(line.text))
            List << cp1252::decode(*name);
    }
}

void TDynBufferIniFile::ListSectionKeys(const QString& Section, QStringList& List) const {
    List.clear();
    const SectionIndex* section = findSection(Section);
    if (!section)
        return;
    for (int line : section->keyLines)
        List << cp1252::decode(keyLine(m_lines[line].text)->key);
}

void TDynBufferIniFile::ReadSectionLines(const QString& Section, QStringList& List) {
    QStringList keys;
    // Each value is looked up by name, so a key that appears twice shows the first one's value on
    // both lines.
    ListSectionKeys(Section, keys);
    List.clear();
    for (const QString& key : std::as_const(keys))
        List << key + u'=' + ReadIniValue(Section, key, QString());
}

bool TDynBufferIniFile::SectionExists(const QString& Section) const {
    return findSection(Section) != nullptr;
}

bool TDynBufferIniFile::ValueExists(const QString& Section, const QString& Ident) const {
    return find(Section, Ident).key >= 0;
}

int TDynBufferIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) {
    const QString text = ReadIniValue(Section, Ident, QString());
    // Decimal first, then an "0x" or "0X" prefix in hex: "0x1F" gives 31, and "0xFFFFFFFF" goes
    // through uint to -1.
    if (const auto v = parseDecimalInt32(text))
        return *v;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        bool ok = false;
        const uint v = text.mid(2).toUInt(&ok, 16);
        if (ok)
            return int(v);
    }
    return Default;
}

bool TDynBufferIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) {
    // Any nonzero integer reads as true; a value that is not an integer gives Default.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

double TDynBufferIniFile::ReadFloat(const QString& Section, const QString& Ident, double Default) {
    QString text = ReadIniValue(Section, Ident, QString());
    // A comma is accepted as the decimal point: "2,5" reads as 2.5 under the C locale.
    text.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    return ok ? v : Default;
}

QDate TDynBufferIniFile::ReadDate(const QString& Section, const QString& Ident, const QDate& Default) {
    const QDate d = QDate::fromString(ReadIniValue(Section, Ident, QString()), QStringLiteral("dd.MM.yyyy"));
    return d.isValid() ? d : Default;
}

void TDynBufferIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value) {
    WriteIniValue(Section, Ident, QString::number(Value));
}

void TDynBufferIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value) {
    WriteInteger(Section, Ident, Value ? 1 : 0);
}

void TDynBufferIniFile::SetNewKeyFormat(const QString& indent, const QString& separator) {
    // encode throws when indent or separator cannot be held in Windows-1252.
    m_keyIndent = cp1252::encode(indent);
    m_keySeparator = cp1252::encode(separator);
}

TCodeDecodeIniFile::TCodeDecodeIniFile(const QString& fileName) : TDynBufferIniFile(fileName) {}

QString TCodeDecodeIniFile::ReadIniValue(const QString& Section, const QString& Ident,
                                         const QString& Default) {
    // The default is encoded so that the decoding below returns it, trimmed, when the key is
    // missing.
    const QString def = Coding ? EncodeValue(Default) : Default;
    const QString raw = TDynBufferIniFile::ReadIniValue(Section, Ident, def);
    return Coding ? DecodeValue(raw) : raw;
}

void TCodeDecodeIniFile::WriteIniValue(const QString& Section, const QString& Ident, const QString& Value) {
    TDynBufferIniFile::WriteIniValue(Section, Ident, Coding ? EncodeValue(Value) : Value);
}

QString TCodeDecodeIniFile::DecodeValue(const QString& Stored) {
    const auto plain = unscramble(Stored, nullptr);
    if (!plain) {
        // DecodeError is only set here, never cleared.
        DecodeError = true;
        return QString();
    }
    return trimControl(*plain);
}

QString TCodeDecodeIniFile::EncodeValue(const QString& Plain) {
    return ScrambleText(trimControl(Plain));
}

QString ScrambleText(const QString& Text) {
    const QByteArray bytes = cp1252::encode(Text);
    QByteArray digits;
    digits.reserve(bytes.size() * GroupWidth);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Positions count from 1: 'A' (65) at position 2 gives 65 * 3 * 2 + 4711 = 5101, written
        // "005101".
        const qint64 n = i + 1;
        const qint64 v = qint64(quint8(bytes[i])) * Multiplier * n + Addend;
        digits += QByteArray::number(v).rightJustified(GroupWidth, '0');
    }
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const qsizetype m = i + 1;
        // Example: '0' (48) at position 1 becomes '8' (56); at position 11 it becomes '7' (55).
        const int shift = m < Threshold ? BaseShift + int(m) : BaseShift;
        digits[i] = char((quint8(digits[i]) + shift) & 0xFF);
    }
    // The shifted digits stay below 0x80 ('9' + 17 = 'J'), so decoding keeps them unchanged.
    return cp1252::decode(digits);
}

namespace {

// A group of six characters as a decimal number (an optional sign, then digits only).
std::optional<int> groupValue(const char* p) {
    int i = 0;
    const bool negative = p[0] == '-';
    // A sign is accepted and counts as one of the six characters.
    if (p[0] == '+' || p[0] == '-')
        ++i;
    int value = 0;
    for (; i < GroupWidth; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return std::nullopt;
        value = value * 10 + (p[i] - '0');
    }
    return negative ? -value : value;
}

// The plain text, or nothing when a group is not a decimal number; that group in badGroup.
std::optional<QString> unscramble(const QString& Text, QByteArray* badGroup) {
    QByteArray bytes = cp1252::encode(Text);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const qsizetype m = i + 1;
        const int shift = m < Threshold ? BaseShift + int(m) : BaseShift;
        bytes[i] = char((quint8(bytes[i]) - shift) & 0xFF);
    }
    // Characters past the last full group are ignored: 13 characters give 2 groups.
    const qsizetype groups = bytes.size() / GroupWidth;
    QByteArray plain(groups, Qt::Uninitialized);
    for (qsizetype k = 1; k <= groups; ++k) {
        const char* group = bytes.constData() + (k - 1) * GroupWidth;
        const auto v = groupValue(group);
        if (!v) {
            if (badGroup)
                *badGroup = QByteArray(group, GroupWidth);
            return std::nullopt;
        }
        // Reverses the scrambling by integer division: (5101 - 4711) / 3 / 2 = 65. Only the low
        // byte of the result is kept.
        const qint64 code = ((qint64(*v) - Addend) / Multiplier) / k;
        plain[k - 1] = char(code & 0xFF);
    }
    return cp1252::decode(plain);
}

} // namespace

QString UnscrambleText(const QString& Text) {
    QByteArray badGroup;
    // UnscrambleText throws with the text of the group that is not a decimal number; unscramble by
    // itself only reports failure.
    const auto plain = unscramble(Text, &badGroup);
    if (!plain)
        throw SurkError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(cp1252::decode(badGroup)));
    return *plain;
}

bool DecideCodingMode(TCodeDecodeIniFile& ini) {
    // Coding is switched on first so that the marker is read through the decoding. A marker stored
    // in plain text does not decode to DecoderMarkerText and turns it off.
    ini.Coding = true;
    const QString key = trimControl(ini.ReadIniValue(QStringLiteral("DECODER_SECTION"),
                                                     QStringLiteral("Decoder_Key"), QString()))
                            .toUpper();
    if (key.isEmpty() || key != QLatin1String(DecoderMarkerText))
        ini.Coding = false;
    return ini.Coding;
}
