// The program started on a database file that is broken or not the program's: one error box
// naming the file and the reason, the window stays open without records and can be closed,
// and the file is left as it was.

#include "AppHarness.h"
#include "RegIniFile.h"
#include "TempDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <functional>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates before writing. If opening or the full write fails, the failure is recorded and the
// helper returns at once, leaving the file as far as it got.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Everything a Firebird database holds for its users: the tables with their columns and rows.
// Firebird itself notes every attachment and transaction in the file's header and inventory
// pages, so for a real Firebird file the contents are compared instead of the bytes.
QStringList contents(const QString& path) {
    // The list begins with one "TABLE.COLUMN" entry per user column, sorted by table and position,
    // e.g. "KUNDEN.NR", "KUNDEN.NAME". Then comes one "TABLE:v1|v2" entry per row, e.g.
    // "KUNDEN:1|Meier".
    QStringList out;
    fb::Attachment att = fb::Attachment::attach(path, QString::fromLatin1(TempDatabase::user),
                                                QString::fromLatin1(TempDatabase::password));
    fb::Transaction tra(att);
    QStringList tables;
    {
        fb::Statement st(
            att, tra,
            QStringLiteral("SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$FIELD_NAME), RDB$FIELD_POSITION "
                           "FROM RDB$RELATION_FIELDS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                           "ORDER BY 1, 3"));
        st.open(tra);
        while (st.next()) {
            // Firebird keeps system names in padded CHAR columns; the TRIM in the query removes
            // the padding, so names join and compare as plain text.
            const QString table = QString::fromLatin1(st.value(0).toByteArray());
            out << table + u'.' + QString::fromLatin1(st.value(1).toByteArray());
            // Thanks to ORDER BY 1, each table is added once and in name order.
            if (!tables.contains(table))
                tables << table;
        }
    }
    for (const QString& table : std::as_const(tables)) {
        fb::Statement st(att, tra, QStringLiteral("SELECT * FROM %1").arg(table));
        st.open(tra);
        while (st.next()) {
            QStringList row;
            for (const QVariant& v : st.row())
                row << v.toString();
            out << table + u':' + row.join(u'|');
        }
    }
    // Only reads were done; rolling back leaves nothing committed by this check.
    tra.rollback();
    return out;
}

// Gives the site a facility id and care level, so the start does not stop to ask. The status bar
// check further down expects exactly "4711". The directory is created first because the settings
// file may be the first thing in it.
void setSiteSettings(const QString& file) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    RegIniFile reg(file);
    reg.WriteString(QStringLiteral("Einrichtungs-ID"), QStringLiteral("ID"), QStringLiteral("4711"));
    reg.WriteInteger(QStringLiteral("VersStufe"), QStringLiteral("ID"), 2);
}

// Drops every line whose first word is the column. For "AVB3_ZP", a line "  AVB3_ZP INTEGER," goes
// and the rest of the script is kept as it is. Returns an empty string when the schema cannot be
// read.
QString schemaWithout(const QString& column) {
    QFile f(TempDatabase::schemaFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    lines.removeIf([&](const QString& l) { return l.trimmed().section(u' ', 0, 0) == column; });
    return lines.join(u'\n');
}

} // namespace

class BrokenDatabaseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // "firebird" says whether the file is a real Firebird database. That decides below whether the
    // file is compared by its contents or by its bytes.
    void brokenDatabaseIsNamedAndLeftAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("firebird");
        QTest::addColumn<QString>("reason"); // a part of the error text after the file name
        QTest::newRow("empty") << "empty" << false << "I/O error";
        QTest::newRow("truncated") << "truncated" << false << "I/O error";
        QTest::newRow("not Firebird") << "text" << false << "not a valid database";
        QTest::newRow("no tables") << "foreign" << true << "Table unknown\n-SURK_QZ3_STAMMDATA";
        QTest::newRow("column missing")
            << "column" << true << "In der Tabelle SURK_QZ3_DATA fehlt die Spalte AVB3_ZP.";
    }

    void brokenDatabaseIsNamedAndLeftAlone() {
        QFETCH(QString, kind);
        QFETCH(bool, firebird);
        QFETCH(QString, reason);

        AppHarness h;
        QVERIFY(h.ok);
        setSiteSettings(h.settingsFile());
        const QString db = h.databaseFile();
        const QString templ = h.path(QStringLiteral("DBs/Leer_SURK_QZ3.FDB"));
        if (kind == QLatin1String("empty")) {
            writeFile(db, QByteArray());
        } else if (kind == QLatin1String("truncated")) {
            const QByteArray whole = fileBytes(templ);
            // Keeps only the first half of the empty template's bytes.
            writeFile(db, whole.left(whole.size() / 2));
        } else if (kind == QLatin1String("text")) {
            QByteArray text;
            // 400 copies of one line, so the file is plainly text yet not tiny.
            for (int i = 0; i < 400; ++i)
                text += "Dies ist keine Datenbank, sondern eine Textdatei.\r\n";
            writeFile(db, text);
        } else if (kind == QLatin1String("foreign")) {
            // A sound Firebird database holding only a foreign table, so opening succeeds and the
            // failure comes from the program's own tables being absent.
            fb::Attachment att = fb::Attachment::create(db, QString::fromLatin1(TempDatabase::user),
                                                        QString::fromLatin1(TempDatabase::password));
            att.executeImmediate(QStringLiteral("CREATE TABLE KUNDEN (NR INTEGER, NAME VARCHAR(20))"));
            att.executeImmediate(QStringLiteral("INSERT INTO KUNDEN VALUES (1, 'Meier')"));
            att.detach();
        } else {
            const QString script = h.path(QStringLiteral("schema.sql"));
            writeFile(script, schemaWithout(QStringLiteral("AVB3_ZP")).toUtf8());
            fb::createDatabaseFromScript(db, script);
            TDataModule_QZ3 ok;
            // Confirms before the start that the data module alone rejects this schema, so the
            // error seen later comes from the missing column.
            QVERIFY_THROWS_EXCEPTION(SurkError,
                                     ok.Connect(db, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")));
            QVERIFY(!ok.isConnected());
        }
        // Snapshots are taken after the broken file is made and before the program touches it.
        const QByteArray bytesBefore = fileBytes(db);
        const QStringList contentsBefore = firebird ? contents(db) : QStringList();

        h.start();

        // The program keeps running despite the failure, with exactly one error box and no info
        // box.
        QVERIFY(!h.app->mustQuit());
        QCOMPARE(h.prompts.errors.size(), 1);
        QCOMPARE(h.prompts.infos, QStringList());
        const QString error = h.prompts.errors.first();
        // The path is shown with native separators, so on Windows the text holds backslashes.
        const QString head = QStringLiteral("Die Datenbank \"%1\" kann nicht geöffnet werden:\r\n\r\n")
                                 .arg(QDir::toNativeSeparators(db));
        QVERIFY2(error.startsWith(head), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(error.endsWith(QStringLiteral(
            "\r\n\r\nOhne Datenbank können keine Datensätze erfasst, angezeigt oder exportiert werden.")));
        QVERIFY(!h.dm().isConnected());

        // Usable without records: only the overview, no command that needs records.
        TFormSURK_QZ3& w = h.window();
        const CaptureControls ui(w);
        QTabWidget* pages = ui.PageControl1;
        // Index 0, the overview, stays visible; every record tab after it is hidden.
        for (int i = 1; i < pages->count(); ++i)
            QVERIFY(!pages->isTabVisible(i));
        for (QWidget* b : QList<QWidget*>{ui.B_Neuer, ui.B_Aendern, ui.B_Delete, ui.B_Search})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(!ui.SURKExport1->isEnabled());
        QCOMPARE(ui.StatusPanel2->text(), QStringLiteral("Keine Datenbank"));
        // The site's facility id, read without asking, instead of a placeholder.
        QCOMPARE(ui.StatusPanel1->text(), QStringLiteral("Einrichtungs-ID: 4711"));
        QVERIFY(w.lifecycle().mayClose());
        QVERIFY(w.close());
        h.stop();

        // The template stays for a later start; the file is as it was.
        QVERIFY(QFile::exists(templ));
        if (firebird) {
            // Firebird rewrites header and inventory pages on attach, so bytes may differ while
            // the size and the contents must not.
            QCOMPARE(QFileInfo(db).size(), qint64(bytesBefore.size()));
            QCOMPARE(contents(db), contentsBefore);
        } else {
            QVERIFY(fileBytes(db) == bytesBefore);
        }
    }
};

QTEST_MAIN(BrokenDatabaseTest)
#include "BrokenDatabaseTest.moc"
