// Fuzz target: the RTF reader of the disclosure text. The input is the file's bytes. Only
// the program's own error (for a file that is no RTF at all) may leave the reader, and the
// HTML it gives keeps its tags balanced and its text escaped.

#include "FuzzChecks.h"

#include "RtfReader.h"
#include "SurkError.h"

using fuzzcheck::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray rtf = fuzzcheck::bytes(data, size);
    QString html;
    try {
        html = rtf::toHtml(rtf);
    } catch (const SurkError&) {
        check(!rtf.trimmed().startsWith("{\\rtf"), "RTF input is read");
        return 0;
    }
    for (const char* tag : {"p", "b", "i"}) {
        const QString open = QStringLiteral("<%1>").arg(QLatin1String(tag));
        const QString close = QStringLiteral("</%1>").arg(QLatin1String(tag));
        check(html.count(open) == html.count(close), "tags are balanced", html.left(400));
    }
    // Outside tags no '<' or '>' and no '&' that does not start an entity.
    static const QStringList allowed = {QStringLiteral("<p>"), QStringLiteral("</p>"),
                                        QStringLiteral("<b>"), QStringLiteral("</b>"),
                                        QStringLiteral("<i>"), QStringLiteral("</i>")};
    static const QStringList entities = {QStringLiteral("&lt;"), QStringLiteral("&gt;"),
                                         QStringLiteral("&amp;"), QStringLiteral("&nbsp;")};
    for (qsizetype i = 0; i < html.size(); ++i) {
        if (html[i] == u'<') {
            bool ok = false;
            for (const QString& t : allowed)
                if (QStringView(html).mid(i).startsWith(t)) {
                    i += t.size() - 1;
                    ok = true;
                    break;
                }
            check(ok, "only the reader's own tags", html.mid(i, 40));
        } else if (html[i] == u'>') {
            fuzzcheck::fail("a bare '>'", html.mid(i, 40));
        } else if (html[i] == u'&') {
            bool ok = false;
            for (const QString& e : entities)
                ok = ok || QStringView(html).mid(i).startsWith(e);
            check(ok, "'&' starts an entity", html.mid(i, 40));
        } else {
            check(html[i].unicode() >= 0x20 || html[i] == u'\n' || html[i] == u'\t', "no control characters");
        }
    }
    return 0;
}
