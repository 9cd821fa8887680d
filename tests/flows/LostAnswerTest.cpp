// The whole program on a private Firebird server through a relay that can lose the server's
// answer: a record whose commit arrived but whose answer did not is stored once, under the
// number the user was shown, with what the user gave last, whatever the user answers or
// changes meanwhile; and after an outage every command works again.

#include "AppHarness.h"
#include "FbApi.h"
#include "FirebirdServer.h"
#include "ServerConfig.h"
#include "TcpProxy.h"
#include "ValidRecord.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The program's calls to the server pass through here: the next commit's answer is lost
// when asked for, and then, when asked for, the answer of the k-th call after it (the look
// whether the commit arrived, the connecting again, ...).
class AnswerLoss : public fb::CallWaiter {
public:
    explicit AnswerLoss(TcpProxy& proxy) : m_proxy(proxy) { m_inner = fb::setCallWaiter(this); }
    ~AnswerLoss() override { fb::setCallWaiter(m_inner); }

    void run(const std::function<void()>& call, const std::function<void()>& abort, const Call& what) override {
        if (what.commit && loseCommit) {
            loseCommit = false;
            m_countdown = thenLoseCall;
            m_proxy.dropNextReply();
        } else if (m_countdown > 0 && --m_countdown == 0) {
            m_proxy.dropNextReply();
        }
        const auto settled = qScopeGuard([this] { m_proxy.cancelDrop(); });
        if (m_inner)
            m_inner->run(call, abort, what);
        else
            call();
    }

    bool loseCommit = false;
    int thenLoseCall = 0; // 0: only the commit's answer

private:
    TcpProxy& m_proxy;
    fb::CallWaiter* m_inner = nullptr;
    int m_countdown = 0;
};

void prepare(AppHarness& h, const QString& dbName, const QString& password) {
    writeServerSiteIni(h.path(QStringLiteral("SURK_QZ3_Site.Ini")), dbName, FirebirdServer::user(), password);
    h.writeSite(QStringLiteral("260999"), 2);
}

void click(QAbstractButton* b) {
    QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    QTest::mouseClick(b, Qt::LeftButton);
}

struct Row {
    int id = 0;
    QString vorname;
    int checked = -1;
};

const QString kLost = QStringLiteral("Ihre Eingaben sind noch da.\r\nSoll das Programm die Verbindung jetzt neu "
                                     "aufbauen und den Datensatz speichern?");

} // namespace

class LostAnswerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        try {
            server = std::make_unique<FirebirdServer>();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }
    void cleanupTestCase() { server.reset(); }

    // Each way a user goes on after "Abschließen" or "Unterbrechen" lost the commit's answer.
    void storedOnceUnderTheShownNumber_data() {
        QTest::addColumn<bool>("change");        // "Ändern" of a stored record, else "Neuer"
        QTest::addColumn<QString>("first");      // the command whose answer is lost
        QTest::addColumn<QList<bool>>("answers"); // to "connect again and store?"
        QTest::addColumn<int>("thenLoseCall");    // the k-th call after it loses its answer too
        QTest::addColumn<QString>("edit");        // Vorname typed after declining, empty: none
        QTest::addColumn<QString>("then");        // the command after declining, empty: none
        QTest::addColumn<int>("checked");         // IS_CHECHKED stored

        const QList<bool> no{false};
        QTest::newRow("new: Nein, then Unterbrechen")
            << false << "Abschließen" << no << 0 << QString() << "Unterbrechen" << 0;
        QTest::newRow("new: Nein, Vorname corrected, Abschließen")
            << false << "Abschließen" << no << 0 << "Erika" << "Abschließen" << 1;
        QTest::newRow("new: Nein, Vorname corrected, Unterbrechen first")
            << false << "Unterbrechen" << no << 0 << "Erika" << "Abschließen" << 1;
        QTest::newRow("change: Nein, Vorname corrected, Unterbrechen")
            << true << "Abschließen" << no << 0 << "Erika" << "Unterbrechen" << 0;
        for (int k = 1; k <= 6; ++k) {
            QTest::addRow("new: Ja, lost again at call %d", k)
                << false << "Abschließen" << QList<bool>{true, true, true} << k << QString() << QString() << 1;
            QTest::addRow("change: Ja, lost again at call %d", k)
                << true << "Abschließen" << QList<bool>{true, true, true} << k << QString() << QString() << 1;
        }
        QTest::newRow("new: Ja, lost again, Nein, Vorname corrected, Unterbrechen")
            << false << "Abschließen" << QList<bool>{true, false} << 2 << "Erika" << "Unterbrechen" << 0;
    }

    void storedOnceUnderTheShownNumber() {
        QFETCH(bool, change);
        QFETCH(QString, first);
        QFETCH(QList<bool>, answers);
        QFETCH(int, thenLoseCall);
        QFETCH(QString, edit);
        QFETCH(QString, then);
        QFETCH(int, checked);

        const QString file = QStringLiteral("Antwort%1.FDB").arg(++m_databases);
        server->createRecordDatabase(file);
        TcpProxy proxy(server->port());
        const QString viaRelay =
            QStringLiteral("127.0.0.1/%1:%2").arg(proxy.port()).arg(QDir(server->root()).filePath(file));
        AppHarness h;
        QVERIFY(h.ok);
        prepare(h, viaRelay, server->password());
        h.start();
        TFormSURK_QZ3& w = h.window();
        const CaptureControls ui(w);
        const auto commandButton = [&](const QString& name) {
            return name == QStringLiteral("Abschließen") ? ui.B_Abschliesen : ui.B_Unterbrechen;
        };

        // One record stored before, so that the number shown is not the first.
        click(ui.B_Neuer);
        fillValidRecord(w, ui);
        ui.DBEdit_Name->SetText(QStringLiteral("Vorher"));
        click(ui.B_Unterbrechen);
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::Browse);

        if (change) {
            QVERIFY(h.dm().IBTab_StammData().locate(1));
            click(ui.B_Aendern);
        } else {
            click(ui.B_Neuer);
            fillValidRecord(w, ui);
            ui.DBEdit_Name->SetText(QStringLiteral("Einmal"));
        }
        QVERIFY(w.lifecycle().isEditing());
        const int shown = ui.DBEdit_DatensatzNr->Text().toInt();
        QCOMPARE(shown, change ? 1 : 2);
        ui.BEdit_Vorname->SetText(QStringLiteral("Eva"));

        h.prompts.clear();
        AnswerLoss loss(proxy);
        loss.loseCommit = true;
        loss.thenLoseCall = thenLoseCall;
        for (const bool a : answers)
            h.prompts.setNextAnswer(a);
        click(commandButton(first));
        QVERIFY2(proxy.repliesDropped() >= 1, "the commit's answer was not lost");
        QVERIFY2(!h.prompts.questions.isEmpty() && h.prompts.questions[0].endsWith(kLost),
                 qPrintable(h.prompts.questions.join(u'|')));
        if (!then.isEmpty()) {
            // Declined: the input stays, the record stays open.
            QVERIFY(w.lifecycle().isEditing());
            if (!edit.isEmpty())
                ui.BEdit_Vorname->SetText(edit);
            h.prompts.setNextAnswer(true);
            click(commandButton(then));
        }
        QCOMPARE(h.prompts.errors, QStringList());
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::Browse);
        QVERIFY2(!ui.StatusPanel3->text().contains(QStringLiteral("statt")), qPrintable(ui.StatusPanel3->text()));

        // In the database: the record once, under the number shown, as given last.
        fb::Attachment att =
            fb::Attachment::attach(server->databaseName(file), FirebirdServer::user(), server->password());
        fb::Transaction tra(att);
        fb::Statement rows(att, tra,
                           QStringLiteral("SELECT S.EINTRAG_ID, TRIM(S.VORNAME), S.IS_CHECHKED, TRIM(D.DATENSATZNR) "
                                          "FROM SURK_QZ3_STAMMDATA S JOIN SURK_QZ3_DATA D "
                                          "ON D.EINTRAG_ID = S.EINTRAG_ID ORDER BY S.EINTRAG_ID"));
        rows.open(tra);
        QList<Row> stored;
        while (rows.next()) {
            stored.append({static_cast<int>(rows.value(0).toLongLong()),
                           QString::fromLatin1(rows.value(1).toByteArray()),
                           static_cast<int>(rows.value(2).toLongLong())});
            QCOMPARE(QString::fromLatin1(rows.value(3).toByteArray()), QString::number(stored.last().id));
        }
        QCOMPARE(stored.size(), change ? 1 : 2);
        const Row& r = stored.last();
        QCOMPARE(r.id, shown);
        QCOMPARE(r.vorname, edit.isEmpty() ? QStringLiteral("Eva") : edit);
        QCOMPARE(r.checked, checked);
        // The list shows the records again.
        QCOMPARE(ui.StatusPanel2->text(), QStringLiteral("Anzahl: %1").arg(stored.size()));
    }

    // After the server was gone, every command works again once it answers: no internal
    // message, the list shows the stored records, "Neuer" starts a record at the first try.
    void everyCommandWorksAfterAnOutage() {
        const QString file = QStringLiteral("Ausfall%1.FDB").arg(++m_databases);
        server->createRecordDatabase(file);
        AppHarness h;
        QVERIFY(h.ok);
        prepare(h, server->databaseName(file), server->password());
        h.start();
        TFormSURK_QZ3& w = h.window();
        const CaptureControls ui(w);
        for (const char* name : {"Alpha", "Bravo"}) {
            click(ui.B_Neuer);
            ui.DBEdit_Name->SetText(QString::fromLatin1(name));
            click(ui.B_Unterbrechen);
        }
        QCOMPARE(ui.StatusPanel2->text(), QStringLiteral("Anzahl: 2"));

        // Gone: "Neuer" says so in German, each time.
        h.prompts.clear();
        server->stop();
        const auto back = qScopeGuard([&] { server->restart(); });
        for (int i = 0; i < 3; ++i) {
            click(ui.B_Neuer);
            QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::Browse);
        }
        QVERIFY2(!h.prompts.all.isEmpty(), "nothing said that the server is gone");
        for (const QString& said : h.prompts.all)
            QVERIFY2(said.startsWith(QStringLiteral("Die Verbindung zum Datenbankserver")), qPrintable(said));

        // Back: the list, "Neuer" at the first try, a store.
        h.prompts.clear();
        server->restart();
        click(ui.RB_Daten_Unterbr);
        click(ui.RB_Daten_Alle);
        QCOMPARE(h.prompts.all, QStringList());
        QCOMPARE(ui.StatusPanel2->text(), QStringLiteral("Anzahl: 2"));
        QCOMPARE(ui.OverviewRows->rowCount(), 2);
        click(ui.B_Neuer);
        QCOMPARE(h.prompts.all, QStringList());
        QCOMPARE(w.lifecycle().state(), RecordLifecycle::State::New);
        QCOMPARE(ui.DBEdit_DatensatzNr->Text(), QStringLiteral("3"));
        ui.DBEdit_Name->SetText(QStringLiteral("Charlie"));
        click(ui.B_Unterbrechen);
        QCOMPARE(h.prompts.all, QStringList());
        QCOMPARE(ui.StatusPanel2->text(), QStringLiteral("Anzahl: 3"));
    }

private:
    std::unique_ptr<FirebirdServer> server;
    int m_databases = 0;
};

QTEST_MAIN(LostAnswerTest)
#include "LostAnswerTest.moc"
