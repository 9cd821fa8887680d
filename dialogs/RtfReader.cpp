#include "RtfReader.h"

#include "Cp1252.h"
#include "SurkError.h"

#include <cctype>
#include <vector>

namespace rtf {
namespace {

// The formatting and skip state of one brace group; a new group starts as a copy of its parent.
struct GroupState {
    bool bold = false;
    bool italic = false;
    bool skip = false; // inside a destination that is not shown (font table, info, ...)
    int ucSkip = 1;    // characters to drop after \uN
};

class Reader {
public:
    explicit Reader(const QByteArray& data) : m_data(data) {}

    // Every branch advances m_pos, so the loop ends on any input. The base state pushed here is
    // never popped, so the stack is never empty.
    QString run() {
        m_stack.push_back(GroupState{});
        const qsizetype n = m_data.size();
        while (m_pos < n) {
            const char c = m_data[m_pos];
            if (c == '{') {
                ++m_pos;
                m_stack.push_back(m_stack.back()); // depth is bounded by the input's size
                // Marks the next token as the first one in the group; \* acts only in that
                // position.
                m_groupStart = true;
                continue;
            }
            if (c == '}') {
                ++m_pos;
                // An unbalanced "}" is ignored, so the base state survives.
                if (m_stack.size() > 1)
                    m_stack.pop_back();
                m_groupStart = false;
                continue;
            }
            if (c == '\\') {
                controlWord();
                m_groupStart = false;
                continue;
            }
            ++m_pos;
            m_groupStart = false;
            // Raw line breaks are not text in RTF; paragraphs come only from \par and \line.
            if (c == '\r' || c == '\n')
                continue;
            emitChar(cp1252::decode(QByteArray(1, c)).at(0));
        }
        // Text left after the last \par still appears, and an empty tail adds no paragraph.
        closeRun();
        if (!m_paragraph.isEmpty())
            flushParagraph();
        return m_html;
    }

private:
    GroupState& state() { return m_stack.back(); }

    void controlWord() {
        const qsizetype n = m_data.size();
        ++m_pos; // backslash
        if (m_pos >= n)
            return;
        const char c = m_data[m_pos];
        if (c == '\'') {
            // \'hh: one Windows-1252 byte in hex
            bool ok = false;
            // Both hex digits must be present, or nothing is emitted. For example, \'e4 passes the
            // byte 0xE4 to cp1252::decode. Skipping three bytes can move past the end, which only
            // ends the main loop.
            const int v = m_pos + 2 < n ? m_data.mid(m_pos + 1, 2).toInt(&ok, 16) : 0;
            m_pos += 3;
            if (ok)
                emitChar(cp1252::decode(QByteArray(1, static_cast<char>(v))).at(0));
            return;
        }
        // Only {\*... hides the group, which covers optional destinations this reader does not
        // know; a \* elsewhere is dropped.
        if (c == '*') {
            ++m_pos;
            if (m_groupStart)
                state().skip = true;
            return;
        }
        // A control symbol is one non-letter. \\, \{ and \} become literal characters, \~ a
        // non-breaking space, and \- and \_ a hyphen. Any other symbol is dropped.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_pos;
            if (c == '\\' || c == '{' || c == '}')
                emitChar(QLatin1Char(c));
            else if (c == '~')
                emitChar(QChar(0x00A0));
            else if (c == '-' || c == '_')
                emitChar(QLatin1Char('-'));
            return;
        }
        QByteArray word;
        while (m_pos < n && std::isalpha(static_cast<unsigned char>(m_data[m_pos])) && word.size() < 32)
            word.append(m_data[m_pos++]);
        // The letters after the first 32 are consumed too, so they are not read as text.
        while (m_pos < n && std::isalpha(static_cast<unsigned char>(m_data[m_pos])))
            ++m_pos; // overlong word: drop the rest
        bool hasParam = false;
        long long param = 0;
        bool negative = false;
        if (m_pos < n && m_data[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        int digits = 0;
        while (m_pos < n && std::isdigit(static_cast<unsigned char>(m_data[m_pos]))) {
            // Only the first ten digits count, which keeps the value inside long long; further
            // digits are still consumed. For example, 12345678901 gives 1234567890.
            if (digits < 10)
                param = param * 10 + (m_data[m_pos] - '0');
            ++digits;
            ++m_pos;
            hasParam = true;
        }
        if (negative)
            param = -param;
        // One space after a control word is its delimiter, not text.
        if (m_pos < n && m_data[m_pos] == ' ')
            ++m_pos;
        apply(word, hasParam, param);
    }

    void apply(const QByteArray& w, bool hasParam, long long p) {
        static const char* const destinations[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict",
                                                   "header", "footer", "generator", "listtable",
                                                   "listoverridetable", "rsidtbl", "themedata", "xmlnstbl"};
        for (const char* d : destinations)
            if (w == d) {
                // The rest of the group is dropped, and nested groups copy the flag, so everything
                // up to the matching "}" is hidden.
                state().skip = true;
                return;
            }
        if (w == "par" || w == "line") {
            closeRun();
            flushParagraph();
        } else if (w == "b") {
            // \b and \b1 switch bold on and \b0 switches it off; \i works the same way.
            setFormat(!hasParam || p != 0, state().italic);
        } else if (w == "i") {
            setFormat(state().bold, !hasParam || p != 0);
        } else if (w == "plain") {
            setFormat(false, false);
        } else if (w == "tab") {
            emitChar(QLatin1Char(' '));
        } else if (w == "endash") {
            emitChar(QChar(0x2013));
        } else if (w == "emdash") {
            emitChar(QChar(0x2014));
        } else if (w == "bullet") {
            emitChar(QChar(0x2022));
        } else if (w == "lquote") {
            emitChar(QChar(0x2018));
        } else if (w == "rquote") {
            emitChar(QChar(0x2019));
        } else if (w == "ldblquote") {
            emitChar(QChar(0x201C));
        } else if (w == "rdblquote") {
            emitChar(QChar(0x201D));
        } else if (w == "uc" && hasParam) {
            // The count is clamped to 0..4 and kept per group, so it reverts at "}".
            state().ucSkip = static_cast<int>(qBound(0LL, p, 4LL));
        } else if (w == "u" && hasParam) {
            long long v = p < 0 ? p + 65536 : p;
            if (v > 0 && v < 65536)
                emitChar(QChar(static_cast<char16_t>(v)));
            skipFallback();
        }
    }

    void skipFallback() {
        // A \'hh escape counts as one fallback character of four bytes. A brace stops the
        // skipping, so the group structure stays intact.
        for (int i = 0; i < state().ucSkip && m_pos < m_data.size(); ++i) {
            if (m_data[m_pos] == '\\' && m_pos + 1 < m_data.size() && m_data[m_pos + 1] == '\'')
                m_pos += 4;
            else if (m_data[m_pos] == '{' || m_data[m_pos] == '}')
                break;
            else
                ++m_pos;
        }
    }

    // Changes only the group state. emitChar opens new tags on the next character, so a toggle
    // with no text after it leaves no empty tags.
    void setFormat(bool bold, bool italic) {
        if (bold == state().bold && italic == state().italic)
            return;
        state().bold = bold;
        state().italic = italic;
    }

    void emitChar(QChar ch) {
        if (state().skip)
            return;
        // Text in skipped groups is dropped, as are control characters other than tab.
        if (ch.unicode() < 0x20 && ch != QLatin1Char('\t'))
            return;
        // A new run starts when the formatting differs. For example, "\b A\i B" gives
        // <b>A</b><b><i>B</i></b>, because closeRun closes the tags in the reverse order of
        // opening.
        if (!m_runOpen || m_runBold != state().bold || m_runItalic != state().italic) {
            closeRun();
            m_runBold = state().bold;
            m_runItalic = state().italic;
            if (m_runBold)
                m_paragraph += QStringLiteral("<b>");
            if (m_runItalic)
                m_paragraph += QStringLiteral("<i>");
            m_runOpen = true;
        }
        // HTML-special characters are escaped so that text cannot become markup.
        switch (ch.unicode()) {
        case '<': m_paragraph += QStringLiteral("&lt;"); break;
        case '>': m_paragraph += QStringLiteral("&gt;"); break;
        case '&': m_paragraph += QStringLiteral("&amp;"); break;
        default: m_paragraph += ch;
        }
    }

    void closeRun() {
        if (!m_runOpen)
            return;
        if (m_runItalic)
            m_paragraph += QStringLiteral("</i>");
        if (m_runBold)
            m_paragraph += QStringLiteral("</b>");
        m_runOpen = false;
    }

    void flushParagraph() {
        // An empty paragraph holds &nbsp;, so blank lines between \par keep their height.
        m_html += QStringLiteral("<p>") + (m_paragraph.isEmpty() ? QStringLiteral("&nbsp;") : m_paragraph) +
                  QStringLiteral("</p>\n");
        m_paragraph.clear();
    }

    // Only a reference is held, so the array must outlive the Reader; toHtml keeps it alive for
    // the whole run.
    const QByteArray& m_data;
    qsizetype m_pos = 0;
    std::vector<GroupState> m_stack;
    bool m_groupStart = false;
    QString m_html;
    QString m_paragraph;
    bool m_runOpen = false;
    bool m_runBold = false;
    bool m_runItalic = false;
};

} // namespace

QString toHtml(const QByteArray& data) {
    // Leading whitespace is allowed before the "{\rtf" header.
    if (!data.trimmed().startsWith("{\\rtf"))
        throw SurkError(QStringLiteral("Die Datei ist keine RTF-Datei."));
    return Reader(data).run();
}

} // namespace rtf
