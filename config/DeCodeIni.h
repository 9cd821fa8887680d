#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// INI file with the rules of the Windows private-profile functions, kept byte for byte in
// Windows-1252:
// - section and key names match without regard to case;
// - blanks (space, tab) around keys and values are ignored;
// - one pair of single or double quotes enclosing a whole value is dropped;
// - the first '=' of a line separates key and value, so a value may contain '=';
// - sections and keys keep their file order; of duplicates the first one counts.
// The file is read once at construction. Writing a value changes only the line of that key
// (or adds section and key) and saves the whole file atomically.
class TDynBufferIniFile {
public:
    explicit TDynBufferIniFile(const QString& fileName);
    virtual ~TDynBufferIniFile();

    TDynBufferIniFile(const TDynBufferIniFile&) = delete;
    TDynBufferIniFile& operator=(const TDynBufferIniFile&) = delete;

    const QString& FileName() const { return m_fileName; }

    // The value of Ident in Section, whole whatever its length, or Default unchanged when
    // the section or key is missing.
    virtual QString ReadIniValue(const QString& Section, const QString& Ident, const QString& Default);
    // Stores Value as the value of Ident in Section, creating both when missing, and saves
    // the file. Throws SurkError naming the file when it cannot be written.
    virtual void WriteIniValue(const QString& Section, const QString& Ident, const QString& Value);

    // Section names in file order.
    void ListSections(QStringList& List) const;
    // Key names of Section in file order; empty when the section is missing.
    void ListSectionKeys(const QString& Section, QStringList& List) const;
    // Clears List and fills it with "key=value" per key of Section, in file order; each
    // value goes through ReadIniValue with an empty default.
    void ReadSectionLines(const QString& Section, QStringList& List);
    bool SectionExists(const QString& Section) const;
    bool ValueExists(const QString& Section, const QString& Ident) const;

    // Typed reads, all through ReadIniValue. Default when missing or not readable.
    int ReadInteger(const QString& Section, const QString& Ident, int Default);
    bool ReadBool(const QString& Section, const QString& Ident, bool Default);
    double ReadFloat(const QString& Section, const QString& Ident, double Default);
    // Date text "TT.MM.JJJJ".
    QDate ReadDate(const QString& Section, const QString& Ident, const QDate& Default);

    void WriteInteger(const QString& Section, const QString& Ident, int Value);
    void WriteBool(const QString& Section, const QString& Ident, bool Value);

    // Capacity of the read buffer the value reads would have needed: 2047 at first, growing
    // by 2047 whenever a value fills it up to two bytes. This reader itself has no size
    // limit and reads every value whole; the figure is kept for callers that report it.
    int BufferSize() const { return m_bufferSize; }

    // How lines of newly added keys look; the default is the Windows form "key=value".
    void SetNewKeyFormat(const QString& indent, const QString& separator);

private:
    struct Line {
        QByteArray text;   // without its line ending
        QByteArray ending; // "\r\n", "\n" or empty for a last line without one
    };
    struct KeyRef {
        int section = -1; // index of the section header line, -1 when none
        int key = -1;     // index of the key line, -1 when none
    };
    // Where the sections and keys are, built once per load or write so that a lookup does
    // not walk the file. Names are case-folded; of duplicates the first one counts.
    struct SectionIndex {
        int header = -1;
        int end = -1; // the line after the section's last line
        QList<int> keyLines;
        QHash<QString, int> keys;
    };

    void load();
    void save(const QList<Line>& lines) const;
    void reindex();
    KeyRef find(const QString& Section, const QString& Ident) const;
    const SectionIndex* findSection(const QString& Section) const;
    void noteRead(qsizetype length);

    QString m_fileName;
    QList<Line> m_lines;
    QList<SectionIndex> m_sections; // in file order
    QHash<QString, int> m_sectionByName;
    QByteArray m_newLineEnding = "\r\n";
    QByteArray m_keyIndent;
    QByteArray m_keySeparator = "=";
    int m_bufferSize = 2047;
};

// Adds the scrambling of values. With Coding set (the state after construction) every value
// read is unscrambled and every value written is scrambled; without it values pass
// unchanged. Section and key names are never scrambled.
class TCodeDecodeIniFile : public TDynBufferIniFile {
public:
    explicit TCodeDecodeIniFile(const QString& fileName);

    QString ReadIniValue(const QString& Section, const QString& Ident, const QString& Default) override;
    void WriteIniValue(const QString& Section, const QString& Ident, const QString& Value) override;

    // One stored value to plain text: unscrambled and trimmed of codes 0..32. A value that
    // cannot be unscrambled gives empty text and sets DecodeError.
    virtual QString DecodeValue(const QString& Stored);
    // Plain text, trimmed, scrambled.
    virtual QString EncodeValue(const QString& Plain);

    bool Coding = true;
    // Set by the first value that could not be unscrambled; never cleared.
    bool DecodeError = false;
};

// The text a scrambled file stores, scrambled, as Decoder_Key in DECODER_SECTION.
inline constexpr char DecoderMarkerText[] = "VELKSURKQZ3KY";

// Scrambles the Windows-1252 byte codes of Text: six characters per character. Texts of up
// to ScrambleMaxLength characters can be recovered. Throws SurkError for a character
// Windows-1252 cannot hold.
QString ScrambleText(const QString& Text);
// The inverse of ScrambleText. An incomplete last group of fewer than six characters is
// ignored; a group that is not a decimal number throws SurkError.
QString UnscrambleText(const QString& Text);
// Longest text whose every character (up to code 255) still scrambles to six digits.
extern const int ScrambleMaxLength;

// Decides once, right after opening, whether the file's values are scrambled: Coding is set
// and kept only when Decoder_Key unscrambles to the marker text (case and surrounding
// blanks aside). Returns the decision.
bool DecideCodingMode(TCodeDecodeIniFile& ini);
