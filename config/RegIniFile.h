#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Per-user site settings, grouped like the sections of an INI file and typed like registry
// values: text (REG_SZ, also REG_EXPAND_SZ on reading) and 32-bit integer (REG_DWORD).
// Stored as one UTF-8 text file in a .reg-like form:
//
//   [VersStufe]
//   "ID"=dword:00000008
//
//   [Einrichtungs-ID]
//   "ID"="  4711 "
//
// Group and value names match without regard to case. The file is read at construction. Every
// write takes the file's lock (a QLockFile beside it), reads the file as it stands now, changes
// only its own value and replaces the file atomically, so another running copy of the program
// or a hand edit keeps its values; the object's copy is then the file's new content. A failed
// write throws SurkError with the system's error text and leaves file and object as they
// were. Lines that cannot be parsed are ignored; a value of a type this class does not know is
// kept and makes typed reads fail. The file, its lock and its folder are the user's alone
// (0600, 0700), whatever the umask: it holds the last search.
class RegIniFile {
public:
    // The file under the user's configuration folder, in VELK_SURK_QZ3/.
    RegIniFile();
    explicit RegIniFile(const QString& filePath);

    static QString defaultFilePath();
    const QString& FileName() const { return m_fileName; }

    // Missing group or value: Default. A value that is not text: SurkError.
    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    // Missing: Default. Text: its decimal number, Default when it is none. A value that is
    // neither text nor a 32-bit integer: SurkError.
    int ReadInteger(const QString& Section, const QString& Ident, int Default) const;
    // Writes text, creating the group when missing.
    void WriteString(const QString& Section, const QString& Ident, const QString& Value);
    // Writes decimal text over an existing text value, otherwise a 32-bit integer.
    void WriteInteger(const QString& Section, const QString& Ident, int Value);

    // A value the reads return while the file has none of its own, ahead of the caller's
    // default: the site's presets. Presets are never written to the file, so a value the user
    // stores wins, and a changed preset reaches every user who never stored one.
    void SetPresetString(const QString& Section, const QString& Ident, const QString& Value);
    void SetPresetInteger(const QString& Section, const QString& Ident, int Value);

    bool SectionExists(const QString& Section) const;
    bool ValueExists(const QString& Section, const QString& Ident) const;

    enum class ValueType { Text, ExpandText, DWord, Unknown };
    struct Value {
        QString name;
        ValueType type = ValueType::Text;
        QString text;      // Text and ExpandText
        quint32 dword = 0; // DWord
        QString raw;       // Unknown: the data as it stood after '='
    };
    struct Group {
        QString name;
        QList<Value> values;
    };
    // Every group with its values as read (or last written), in file order.
    const QList<Group>& Groups() const { return m_groups; }

private:
    void load();
    // The settings' folder, made readable by the user only when it is made.
    bool makeFolder() const;
    static QList<Group> parse(const QByteArray& bytes);
    QList<Group> readCurrent() const;
    void update(const std::function<void(QList<Group>&)>& change);
    void save(const QList<Group>& groups) const;
    static const Value* find(const QList<Group>& groups, const QString& Section, const QString& Ident);
    const Value* findOrPreset(const QString& Section, const QString& Ident) const;
    Value& valueForWrite(QList<Group>& groups, const QString& Section, const QString& Ident) const;

    QString m_fileName;
    QList<Group> m_groups;
    QList<Group> m_presets;
};

// Writes one setting; on any error shows an information box with the error's text, the
// group, the value name and the value, and returns false.
bool WriteRegString(RegIniFile& reg, const QString& Section, const QString& Ident, const QString& Value);
bool WriteRegInteger(RegIniFile& reg, const QString& Section, const QString& Ident, int Value);
