// The README's server set-up as written, on a private Firebird server: its isql block makes
// the database, the roles, the log and two users; its site file, written with
// surk-qz3-config, and "surk-qz3-config test" connect as each of them; its trace audit
// configuration logs read access. A block of the README that changes so that it no longer
// works fails here.

#include "DM_QZ3.h"
#include "FirebirdServer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The code block after "<!-- test: name -->" in the README.
QString readmeBlock(const QString& name) {
    // SURK_README is the README path given at build time. An unreadable file or a missing marker
    // yields an empty string, and the caller's fill() then fails because none of its placeholders
    // is found.
    QFile f(QStringLiteral(SURK_README));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    // The marker must match a whole line exactly, with no spaces around it. Because the text is
    // split on '\n' alone, a README with CRLF endings would leave '\r' on each line, and the
    // marker would not be found.
    const qsizetype marker = lines.indexOf(QStringLiteral("<!-- test: %1 -->").arg(name));
    // The opening fence must be on the very next line after the marker. A blank line in between
    // makes the block count as absent.
    if (marker < 0 || marker + 1 >= lines.size() || !lines[marker + 1].startsWith(QStringLiteral("```")))
        return {};
    QStringList block;
    // The opening fence line, with any language tag, is skipped. The block ends at the next line
    // starting with ``` or at the end of the file if the block is never closed.
    for (qsizetype i = marker + 2; i < lines.size() && !lines[i].startsWith(QStringLiteral("```")); ++i)
        block << lines[i];
    // A final newline is appended so the last statement or setting ends its line; lines "a" and
    // "b" give "a\nb\n".
    return block.join(u'\n') + u'\n';
}

// Replaces each placeholder, which must be there.
bool fill(QString& text, const QList<std::pair<QString, QString>>& values) {
    // Placeholders are replaced in list order, and every occurrence of each is replaced, so a
    // value inserted earlier can still be matched by a later placeholder.
    for (const auto& [placeholder, value] : values) {
        // A missing placeholder means the README block no longer has the form the test expects.
        // Returning false fails the caller's QVERIFY instead of running a block that still holds
        // the README's own paths.
        if (!text.contains(placeholder)) {
            qWarning() << "README block without" << placeholder;
            return false;
        }
        text.replace(placeholder, value);
    }
    return true;
}

// Outcome of one tool run. The code stays -1 when the process timed out or did not exit normally,
// so any comparison with 0 or 1 fails.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

} // namespace

class ServerSetupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void setupAsWrittenThenSurkQz3ConfigTest() {
        std::unique_ptr<FirebirdServer> server;
        try {
            // The constructor throws when no server can be started. QFAIL returns from the test,
            // so the null server is never used.
            server = std::make_unique<FirebirdServer>();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        // This server's connection string for the database takes the place of the README's
        // localhost path in the isql block.
        const QString db = server->databaseName(QStringLiteral("SURK_QZ3.FDB"));
        // Fresh passwords for each run. The loop below also checks that they never appear in the
        // tool's output or error stream.
        const QString anna = FirebirdServer::newPassword();
        const QString bernd = FirebirdServer::newPassword();
        QString sql = readmeBlock(QStringLiteral("server-setup"));
        QVERIFY(
            fill(sql, {{QStringLiteral("localhost:/var/lib/firebird/3.0/data/SURK_QZ3.FDB"), db},
                       {QStringLiteral("<SYSDBA password>"), server->adminPassword()},
                       {QStringLiteral("/usr/share/velk-surk-qz3/db/"),
                        QFileInfo(FirebirdServer::script(QStringLiteral("roles.sql"))).absolutePath() + u'/'},
                       {QStringLiteral("<first password of ANNA>"), anna},
                       {QStringLiteral("<first password of BERND>"), bernd}}));
        try {
            // runIsql throws when the block fails, which fails the test with the server's message.
            server->runIsql(sql);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }

        // A workstation: the program folder with the tool, the site file from the README.
        QTemporaryDir work;
        const QString prog = work.filePath(QStringLiteral("prog"));
        QVERIFY(QDir().mkpath(prog));
        const QString stage = qEnvironmentVariable("SURK_STAGE_DIR");
        // QFile::copy fails if the staged file is missing from SURK_STAGE_DIR, so an incomplete
        // stage stops the test here.
        for (const char* file : {"SURK_QZ3_Codex.Ini", "surk-qz3-config"})
            QVERIFY(QFile::copy(QDir(stage).filePath(QLatin1String(file)),
                                QDir(prog).filePath(QLatin1String(file))));
        QString site = readmeBlock(QStringLiteral("site-own-logins"));
        // Only the database path of the site block is replaced; the rest goes to the tool exactly
        // as the README shows it.
        QVERIFY(fill(site, {{QStringLiteral("dbserver:/var/lib/firebird/3.0/data/SURK_QZ3.FDB"), db}}));
        const QString plain = work.filePath(QStringLiteral("surk.ini"));
        {
            QFile f(plain);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(site.toUtf8());
        }
        // HOME and XDG_CONFIG_HOME point into the temporary folder, so anything the tool keeps per
        // user lands there and not in the home of whoever runs the test.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), work.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
        const auto tool = [&](const QStringList& args, const QString& input = {}) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QDir(prog).filePath(QStringLiteral("surk-qz3-config")), args);
            // Input is written straight after start. Closing the write channel gives end of file,
            // so a tool that asks for more lines than are given gets nothing more instead of
            // waiting.
            p.write(input.toUtf8());
            p.closeWriteChannel();
            Run r;
            // Both streams are read even after a timeout or crash, so the failure messages below
            // can show them.
            if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit)
                r.code = p.exitCode();
            r.out = QString::fromUtf8(p.readAllStandardOutput());
            r.err = QString::fromUtf8(p.readAllStandardError());
            return r;
        };
        const Run written = tool({QStringLiteral("write"), plain});
        QCOMPARE(written.code, 0);
        // "write" is expected to put the site file into the program folder next to the tool, not
        // beside the plain file it was given. All three read bits must be set.
        const QString siteFile = QDir(prog).filePath(QStringLiteral("SURK_QZ3_Site.Ini"));
        QCOMPARE(QFileInfo(siteFile).permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::ReadOwner),
                 QFile::ReadOther | QFile::ReadGroup | QFile::ReadOwner);

        struct Case {
            QString user, password;
            QStringList lines;
        };
        const QString host = server->host();
        const Case cases[] = {
            {QStringLiteral("ANNA"),
             anna,
             {QStringLiteral("Server:           ") + host, QStringLiteral("Benutzer:         ANNA"),
              QStringLiteral("Rollen:           SURK_ERFASSUNG; verbunden mit SURK_ERFASSUNG"),
              QStringLiteral(
                  "Rechte:           lesen ja, erfassen und ändern ja, löschen nein, Export registrieren "
                  "nein, Datensicherung nein"),
              QStringLiteral("Protokoll:        eingerichtet (lesen nein, Exporte eintragen ja)")}},
            {QStringLiteral("BERND"),
             bernd,
             {QStringLiteral("Benutzer:         BERND"),
              QStringLiteral("Rollen:           SURK_QS; verbunden mit SURK_QS"),
              QStringLiteral(
                  "Rechte:           lesen ja, erfassen und ändern ja, löschen ja, Export registrieren "
                  "ja, Datensicherung nein"),
              QStringLiteral("Protokoll:        eingerichtet (lesen ja, Exporte eintragen ja)")}},
        };
        for (const Case& c : cases) {
            const Run r =
                tool({QStringLiteral("test"), QStringLiteral("--user"), c.user}, c.password + u'\n');
            // On failure both streams are printed to show why the connection failed.
            QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
            const QStringList out = r.out.split(u'\n');
            // Each expected line must equal a whole output line, including the padding after its
            // label. The encryption line below is matched as a substring only.
            for (const QString& line : c.lines)
                QVERIFY2(out.contains(line), qPrintable(line + QStringLiteral("\n---\n") + r.out));
            QVERIFY2(r.out.contains(
                         QStringLiteral("Verschlüsselung:  ja (WireCrypt = Required), Anmeldung mit Srp")),
                     qPrintable(r.out));
            // The password typed on standard input must not be echoed to either stream.
            QVERIFY(!r.out.contains(c.password) && !r.err.contains(c.password));
        }
        // Asked for the user too; a wrong password connects nobody.
        const Run wrong = tool({QStringLiteral("test")}, QStringLiteral("ANNA\nfalsch\n"));
        QCOMPARE(wrong.code, 1);
        QVERIFY2(wrong.err.contains(QStringLiteral("Keine Verbindung als ANNA")), qPrintable(wrong.err));
    }

    // The README's trace audit: the server logs who read the record tables.
    void traceAuditAsWritten() {
        QTemporaryDir work;
        const QString log = work.filePath(QStringLiteral("surk-zugriffe.log"));
        QString conf = readmeBlock(QStringLiteral("trace-audit"));
        // The log path in the README's configuration is moved into the temporary folder so the
        // test can read and check the log.
        QVERIFY(fill(conf, {{QStringLiteral("/var/log/firebird/surk-zugriffe.log"), log}}));
        const QString confFile = work.filePath(QStringLiteral("surk-audit.conf"));
        {
            QFile f(confFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(conf.toUtf8());
        }
        std::unique_ptr<FirebirdServer> server;
        try {
            // The server is started with this extra configuration line, so the trace uses the
            // README's audit file.
            server =
                std::make_unique<FirebirdServer>(QStringLiteral("AuditTraceConfigFile = %1").arg(confFile));
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        const QString db = server->createRecordDatabase(QStringLiteral("SURK_QZ3.FDB"));
        {
            // The data module lives only inside this block, so it is destroyed before the log is
            // read.
            TDataModule_QZ3 dm;
            dm.Connect(db, FirebirdServer::user(), server->password());
            QVERIFY(dm.isConnected());
        }
        const auto logged = [&] {
            QFile f(log);
            if (!f.open(QIODevice::ReadOnly))
                return QString();
            return QString::fromUtf8(f.readAll());
        };
        // The trace may write its entries some time after the connection. The test polls for up to
        // 20 s until a read of the master data table shows up.
        QTRY_VERIFY_WITH_TIMEOUT(logged().contains(QStringLiteral("SURK_QZ3_STAMMDATA")), 20000);
        // The log is read once more, so the following checks all look at the same text.
        const QString text = logged();
        QVERIFY(text.contains(QStringLiteral("ATTACH_DATABASE")));
        QVERIFY(text.contains(QStringLiteral("SURK:NONE")));
        QVERIFY(text.contains(QStringLiteral("EXECUTE_STATEMENT_FINISH")));
        // The log must be unreadable by group and others; only its owner may read it.
        QVERIFY((QFileInfo(log).permissions() & (QFile::ReadOther | QFile::ReadGroup)) ==
                QFileDevice::Permissions());
    }
};

QTEST_MAIN(ServerSetupTest)
#include "ServerSetupTest.moc"
