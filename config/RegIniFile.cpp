/*
 * Keeps user settings in a text file shaped like an exported registry file: [group] lines followed
 * by "name"=data lines, whose data is a quoted text, dword:hex, or hex(2): bytes of UTF-16LE text,
 * with any other data kept as raw text. The file is parsed into m_groups at construction; reads
 * look there first and then in m_presets, which live only in memory and are never saved. Every
 * write goes through update, which under a lock file rereads the file, applies one change, saves
 * the whole file and only then replaces m_groups. Group and value names match without regard to
 * case.
 */
#include "RegIniFile.h"

#include "IntText.h"
#include "PrivateFile.h"
#include "Prompts.h"
#include "SurkError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

namespace {

// end lets the caller check what follows the closing quote, such as the '=' after a value name.
struct Quoted {
    QString text;
    qsizetype end = 0; // index after the closing quote
};

// A double-quoted text starting at pos, with the escapes \\ \" \r \n.
std::optional<Quoted> readQuoted(const QString& line, qsizetype pos) {
    // Example: in "a\"b"=1 the text is a"b and end is 6. Any character after a backslash other
    // than n or r stands for itself; a line ending inside the quotes or right after a backslash
    // gives nothing.
    if (pos >= line.size() || line[pos] != u'"')
        return std::nullopt;
    Quoted q;
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"') {
            q.end = i + 1;
            return q;
        }
        if (c == u'\\') {
            if (++i == line.size())
                return std::nullopt;
            const QChar e = line[i];
            q.text += e == u'n' ? QChar(u'\n') : e == u'r' ? QChar(u'\r') : e;
        } else {
            q.text += c;
        }
    }
    return std::nullopt;
}

// Inverse of readQuoted: a"b becomes "a\"b", and line breaks become \n and \r so the value stays
// on one line, which parse needs since it splits at every newline.
QString quote(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\', out += c;
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else
            out += c;
    }
    out += u'"';
    return out;
}

// "hex(2):" data: the UTF-16LE bytes of an expandable string, ending with a zero character.
std::optional<QString> expandText(QStringView hex) {
    QByteArray bytes;
    // Example: 41,00,00,00 gives the bytes 41 00 00 00, the characters 'A' and a zero, and after
    // trailing zeros are chopped the text "A". Empty parts from doubled commas are skipped; a part
    // that is not one hex byte, or an odd byte count, gives nothing.
    const auto parts = hex.split(u',', Qt::SkipEmptyParts);
    for (QStringView part : parts) {
        bool ok = false;
        const uint b = part.trimmed().toUInt(&ok, 16);
        if (!ok || b > 0xFF)
            return std::nullopt;
        bytes += char(b);
    }
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(quint8(bytes[2 * i]) | (quint8(bytes[2 * i + 1]) << 8)));
    while (text.endsWith(QChar(u'\0')))
        text.chop(1);
    return text;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Another copy of the program writes its value in a few milliseconds; a lock held longer than
// this is not going to be released soon.
constexpr int kLockTimeoutMs = 5000;

QString lockError(const QLockFile& lock, const QString& fileName) {
    const QString name = QDir::toNativeSeparators(fileName);
    switch (lock.error()) {
    // tryLock leaves this error when another process still holds the lock after the timeout.
    case QLockFile::LockFailedError:
        return QStringLiteral(
                   "Die Einstellungsdatei \"%1\" wird gerade von einem anderen Programm geschrieben.")
            .arg(name);
    case QLockFile::PermissionError:
        return QStringLiteral("Keine Berechtigung für die Sperrdatei von \"%1\".").arg(name);
    default:
        return QStringLiteral("Die Einstellungsdatei \"%1\" kann nicht gesperrt werden.").arg(name);
    }
}

SurkError wrongType(const QString& Section, const QString& Ident) {
    return SurkError(QStringLiteral("Ungültiger Datentyp für \"%1\" in \"%2\"").arg(Ident, Section));
}

} // namespace

RegIniFile::RegIniFile() : RegIniFile(defaultFilePath()) {}

RegIniFile::RegIniFile(const QString& filePath) : m_fileName(filePath) {
    load();
    // Opening creates the key on a first run; a folder that cannot be created shows up as
    // an error on the first write.
    if (!QFileInfo::exists(m_fileName) && makeFolder()) {
        try {
            // An empty change writes a file holding only the header line; a SurkError here is
            // dropped so construction does not fail for it.
            update([](QList<Group>&) {});
        } catch (const SurkError&) {
        }
    }
}

QString RegIniFile::defaultFilePath() {
    // GenericConfigLocation is the user's configuration folder, such as ~/.config on Linux.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/VELK_SURK_QZ3/Einstellungen.reg");
}

// A missing or unopenable file leaves no groups rather than an error, unlike readCurrent.
void RegIniFile::load() {
    m_groups.clear();
    QFile file(m_fileName);
    if (file.open(QIODevice::ReadOnly))
        m_groups = parse(file.readAll());
}

QList<RegIniFile::Group> RegIniFile::parse(const QByteArray& bytes) {
    QList<Group> groups;
    const QString all = QString::fromUtf8(bytes);
    Group* current = nullptr;
    // Lines are split at '\n' only and then trimmed, so files with "\r\n" read the same. Comment
    // lines, lines outside any group, lines not of the form "name"=data and quoted texts followed
    // by more characters are skipped, and as save writes only the parsed groups, they vanish on
    // the next write.
    for (QStringView rawLine : QStringView(all).split(u'\n')) {
        const QString line = rawLine.trimmed().toString();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2);
            current = nullptr;
            for (Group& g : groups) {
                if (sameName(g.name, name))
                    current = &g;
            }
            // Groups of the same name merge into the first; current is taken anew after append
            // because appending may move the list's elements.
            if (!current) {
                groups.append(Group{name, {}});
                current = &groups.back();
            }
            continue;
        }
        const auto name = readQuoted(line, 0);
        if (!current || !name || name->end >= line.size() || line[name->end] != u'=')
            continue;
        const QString data = line.mid(name->end + 1);
        Value v;
        v.name = name->text;
        if (data.startsWith(u'"')) {
            const auto text = readQuoted(data, 0);
            if (!text || text->end != data.size())
                continue;
            v.text = text->text;
        } else if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive) && data.size() > 6 &&
                   data.size() <= 14) {
            bool ok = false;
            v.dword = data.mid(6).toUInt(&ok, 16);
            v.type = ok ? ValueType::DWord : ValueType::Unknown;
        } else if (data.startsWith(QLatin1String("hex(2):"), Qt::CaseInsensitive)) {
            const auto text = expandText(QStringView(data).mid(7));
            v.type = text ? ValueType::ExpandText : ValueType::Unknown;
            v.text = text.value_or(QString());
        } else {
            v.type = ValueType::Unknown;
        }
        // Unrecognized data is kept verbatim so save writes it back unchanged.
        if (v.type == ValueType::Unknown)
            v.raw = data;
        // A repeated value name replaces the earlier one, so the last occurrence counts.
        auto existing = std::find_if(current->values.begin(), current->values.end(),
                                     [&](const Value& e) { return sameName(e.name, v.name); });
        if (existing != current->values.end())
            *existing = v;
        else
            current->values.append(v);
    }
    return groups;
}

void RegIniFile::save(const QList<Group>& groups) const {
    QString out = QStringLiteral("; VELK_SURK_QZ3\n");
    for (const Group& g : groups) {
        out += QStringLiteral("\n[%1]\n").arg(g.name);
        for (const Value& v : g.values) {
            out += quote(v.name) + u'=';
            switch (v.type) {
            case ValueType::Text:
                out += quote(v.text);
                break;
            case ValueType::DWord:
                // Eight zero-padded hex digits; a value written from -1 appears as dword:ffffffff.
                out += QStringLiteral("dword:%1").arg(v.dword, 8, 16, QChar(u'0'));
                break;
            case ValueType::ExpandText: {
                QStringList hex;
                // A closing zero character is added and each character becomes its low byte, then
                // its high byte, so "A" gives 41,00,00,00, the inverse of expandText.
                for (const QChar c : v.text + QChar(u'\0'))
                    hex << QStringLiteral("%1,%2")
                               .arg(c.unicode() & 0xFF, 2, 16, QChar(u'0'))
                               .arg(c.unicode() >> 8, 2, 16, QChar(u'0'));
                out += QStringLiteral("hex(2):") + hex.join(u',');
                break;
            }
            case ValueType::Unknown:
                out += v.raw;
                break;
            }
            out += u'\n';
        }
    }

    // The new content goes into a file of its own, readable by the user only (it holds the
    // last search), which then takes the place of the old one.
    QSaveFile file(m_fileName);
    const QByteArray bytes = out.toUtf8();
    if (!file.open(QIODevice::WriteOnly))
        throw SurkError(file.errorString());
    PrivateFile::restrict(file);
    // commit puts the written file in place of the settings only when every write succeeded;
    // otherwise the old file stays.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw SurkError(file.errorString());
}

// Unlike load, an existing file that cannot be opened throws, so update never overwrites it with
// an empty group list; a missing file gives no groups.
QList<RegIniFile::Group> RegIniFile::readCurrent() const {
    QFile file(m_fileName);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw SurkError(file.errorString());
    return parse(file.readAll());
}

// Folders it creates get owner-only access through the umask held for the call; a folder that
// already exists also counts as success.
bool RegIniFile::makeFolder() const {
    const PrivateFile::OwnerOnlyUmask ownerOnly;
    return QDir().mkpath(QFileInfo(m_fileName).absolutePath());
}

// The lock serializes writers across processes and is released when lock goes out of scope.
// Rereading under the lock instead of using m_groups keeps values another process wrote since
// load, and m_groups changes only after save succeeded, so a throw leaves it as it was.
void RegIniFile::update(const std::function<void(QList<Group>&)>& change) {
    const QString folder = QFileInfo(m_fileName).absolutePath();
    if (!makeFolder())
        throw SurkError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.")
                            .arg(QDir::toNativeSeparators(folder)));
    // The lock file and the file written in place of the settings are the user's alone.
    const PrivateFile::OwnerOnlyUmask ownerOnly;
    QLockFile lock(m_fileName + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockTimeoutMs))
        throw SurkError(lockError(lock, m_fileName));
    QList<Group> groups = readCurrent();
    change(groups);
    save(groups);
    m_groups = groups;
}

// Stops at the first group named Section, found or not; parse merges duplicate groups, so there is
// only one.
const RegIniFile::Value* RegIniFile::find(const QList<Group>& groups, const QString& Section,
                                          const QString& Ident) {
    for (const Group& g : groups) {
        if (!sameName(g.name, Section))
            continue;
        for (const Value& v : g.values) {
            if (sameName(v.name, Ident))
                return &v;
        }
        return nullptr;
    }
    return nullptr;
}

// Returns a reference into groups, valid until that list changes again; it touches only the list
// passed in, which is m_presets or the reread file.
RegIniFile::Value& RegIniFile::valueForWrite(QList<Group>& groups, const QString& Section,
                                             const QString& Ident) const {
    auto g =
        std::find_if(groups.begin(), groups.end(), [&](const Group& e) { return sameName(e.name, Section); });
    if (g == groups.end()) {
        // A group name stands on its own line between brackets.
        if (Section.contains(u'\n'))
            throw SurkError(QStringLiteral("Ungültiger Gruppenname \"%1\"").arg(Section));
        groups.append(Group{Section, {}});
        g = groups.end() - 1;
    }
    auto v = std::find_if(g->values.begin(), g->values.end(),
                          [&](const Value& e) { return sameName(e.name, Ident); });
    if (v != g->values.end())
        return *v;
    Value fresh;
    fresh.name = Ident;
    g->values.append(fresh);
    return g->values.back();
}

// The file's value wins; a preset only fills a value the file lacks.
const RegIniFile::Value* RegIniFile::findOrPreset(const QString& Section, const QString& Ident) const {
    const Value* v = find(m_groups, Section, Ident);
    return v ? v : find(m_presets, Section, Ident);
}

void RegIniFile::SetPresetString(const QString& Section, const QString& Ident, const QString& Value) {
    RegIniFile::Value& v = valueForWrite(m_presets, Section, Ident);
    v.type = ValueType::Text;
    v.text = Value;
}

void RegIniFile::SetPresetInteger(const QString& Section, const QString& Ident, int Value) {
    RegIniFile::Value& v = valueForWrite(m_presets, Section, Ident);
    v.type = ValueType::DWord;
    v.dword = quint32(Value);
}

QString RegIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const {
    const Value* v = findOrPreset(Section, Ident);
    if (!v)
        return Default;
    // A dword or unrecognized value throws instead of being turned into text.
    if (v->type != ValueType::Text && v->type != ValueType::ExpandText)
        throw wrongType(Section, Ident);
    return v->text;
}

int RegIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) const {
    const Value* v = findOrPreset(Section, Ident);
    if (!v)
        return Default;
    switch (v->type) {
    case ValueType::Text:
    case ValueType::ExpandText:
        // Text must be a plain decimal number that fits 32 bits, else Default is returned, so "12
        // " or "0x10" give Default.
        return parseDecimalInt32(v->text).value_or(Default);
    case ValueType::DWord:
        // Taken as signed, so dword:ffffffff reads as -1.
        return int(v->dword);
    case ValueType::Unknown:
        break;
    }
    throw wrongType(Section, Ident);
}

void RegIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    update([&](QList<Group>& groups) {
        RegIniFile::Value& v = valueForWrite(groups, Section, Ident);
        v.type = ValueType::Text;
        v.text = Value;
        // Clearing raw drops the stored data of a value that was unrecognized before.
        v.raw.clear();
    });
}

void RegIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value) {
    update([&](QList<Group>& groups) {
        const RegIniFile::Value* old = find(groups, Section, Ident);
        // A value stored as text, plain or expandable, keeps its type and gets the decimal digits;
        // any other value becomes a dword.
        const bool existsAsText = old && (old->type == ValueType::Text || old->type == ValueType::ExpandText);
        RegIniFile::Value& v = valueForWrite(groups, Section, Ident);
        if (existsAsText) {
            v.text = QString::number(Value);
        } else {
            v.type = ValueType::DWord;
            v.dword = quint32(Value);
            v.raw.clear();
        }
    });
}

// Both checks look only at the file's groups, not at presets.
bool RegIniFile::SectionExists(const QString& Section) const {
    return std::any_of(m_groups.begin(), m_groups.end(),
                       [&](const Group& g) { return sameName(g.name, Section); });
}

bool RegIniFile::ValueExists(const QString& Section, const QString& Ident) const {
    return find(m_groups, Section, Ident) != nullptr;
}

namespace {

// Reports a failed write to the user instead of throwing and tells the caller whether it worked.
// The four-argument arg fills %1 to %4 in one pass, so a percent sign in the error or the value is
// not taken for a placeholder.
template <typename Write>
bool reportingWrite(Write write, const QString& format, const QString& Section, const QString& Ident,
                    const QString& Value) {
    QString error;
    try {
        write();
        return true;
    } catch (const SurkError& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    prompts().info(format.arg(error, Section, Ident, Value));
    return false;
}

} // namespace

bool WriteRegString(RegIniFile& reg, const QString& Section, const QString& Ident, const QString& Value) {
    return reportingWrite(
        [&] { reg.WriteString(Section, Ident, Value); },
        QStringLiteral("Error: \"%1\" bei\r\nKey: \"%2\"\r\nIdent: \"%3\"\r\nValue: \"%4\""), Section, Ident,
        Value);
}

// The value appears in the message as decimal text.
bool WriteRegInteger(RegIniFile& reg, const QString& Section, const QString& Ident, int Value) {
    return reportingWrite(
        [&] { reg.WriteInteger(Section, Ident, Value); },
        QStringLiteral("Error: \"%1\" bei\r\nKey: \"%2\"\r\nIdent: \"%3\"\r\nValue: \"%4\""), Section, Ident,
        QString::number(Value));
}
