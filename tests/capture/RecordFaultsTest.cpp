// Wrong records that once came out of the capture window, tried from outside as a user, a
// screen reader and a hostile tester would: one row per way in. For each, the rows stored (and
// the export line where one is written) are exactly those of the record and values that were
// checked, and nothing else changes.

#include "CaptureFixture.h"
#include "QtPrompts.h"
#include "RecordValue.h"
#include "SurkExport.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <functional>
#include <memory>

using State = RecordLifecycle::State;

namespace {

const QDate kToday(2010, 10, 8);

// The record as both rows hold it now.
RecordValue storedRecord(CaptureFixture& f, int id) {
    return RecordValue::fromRows(f.storedValues("SURK_QZ3_STAMMDATA", id),
                                 f.storedValues("SURK_QZ3_DATA", id));
}

// The lines a test run of the export writes for October 2010.
QList<QByteArray> exportLines(CaptureFixture& f) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Export.Txt"));
    TSurkExporter(f.dm).run({QDate(2010, 10, 1), QDate(2010, 10, 31), TExportMode::AllExport, file, true});
    QFile out(file);
    if (!out.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = out.readAll().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

// The export line of a record: its data row but the id, each field ended by ";".
QByteArray exportLineOf(CaptureFixture& f, const RecordValue& r) {
    const TableCursor& data = f.dm.IBTab_SURK_QZ3_DATA();
    const QVector<QVariant> row = data.rowOf(r.row(RecordTable::Data));
    QByteArray line;
    for (int i = 0; i < data.columns().size(); ++i)
        if (data.columns()[i].name != u"EINTRAG_ID")
            SurkExport::appendField(line, row[i]);
    return line + "\r";
}

void act(QWidget* control, const QString& action) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
    QVERIFY2(a && a->actionInterface(), qPrintable(control->objectName()));
    a->actionInterface()->doAction(action);
}

// A real message box for every information: a screen reader's actions are carried out while it
// is open (they reach the window behind a modal box), then it is closed with OK.
class OpenBoxes final : public Prompts {
public:
    OpenBoxes() : m_qt(TFormSURK_QZ3::captureSystemText()) { m_previous = setPrompts(this); }
    ~OpenBoxes() override { setPrompts(m_previous); }
    std::function<void()> whileOpen;
    QStringList infos;
    int beeps = 0;

    void info(const QString& text) override {
        infos << text;
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            if (whileOpen)
                whileOpen();
            // A pressed button clicks after a short animation: still behind the box.
            QTest::qWait(300);
            box->accept();
        });
        m_qt.info(text);
    }
    bool ask(const QString& text) override { return m_previous->ask(text); }
    void error(const QString& text) override { m_previous->error(text); }
    QString saveFileName(const QString& c, const QString& p, const QString& f) override {
        return m_previous->saveFileName(c, p, f);
    }
    void beep() override { ++beeps; }

private:
    QtPrompts m_qt;
    Prompts* m_previous = nullptr;
};

} // namespace

class RecordFaultsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { appclock::setFixed({}); }

    // 1. "Abschließen" on a record that gives the advisory note: what a screen reader does
    // behind the note's box acts on nothing, and the completed record is the one checked.
    void nothingActsBehindTheBoxOfACommand_data() {
        QTest::addColumn<QString>("behind");
        QTest::newRow("interrupt, first record, change") << "commands";
        QTest::newRow("heart set to no") << "choice";
        QTest::newRow("name set") << "text";
        QTest::newRow("delete, new, undo, close") << "more commands";
    }
    void nothingActsBehindTheBoxOfACommand() {
        QFETCH(QString, behind);
        CaptureFixture f({QStringLiteral("260100"), 2});
        TFormSURK_QZ3& w = f.w();
        f.addRecord(1, QStringLiteral("Andere"), 0, 0);
        w.overview().RefreshOverview();
        const QStringList other = f.storedRow("SURK_QZ3_STAMMDATA", 1);
        const QStringList otherData = f.storedRow("SURK_QZ3_DATA", 1);
        f.click(f.c.B_Neuer);
        f.fillValidRecord();
        // ASA II, urgent, an adverse event with a transfer to the ICU: the advisory note.
        f.choose(f.c.CoB_Dringlich, 1);
        f.c.RG_AVB_vorh->setItemIndex(1);
        f.choose(f.c.CoB_AVB1_Art, 1101);
        f.choose(f.c.CoB_AVB1_SG, 12);
        f.choose(f.c.CoB_AVB1_ZP, 1);
        f.choose(f.c.CoB_Verlegung, 7);
        const RecordValue checked = w.form().record().toStore(kToday, true);

        auto boxes = std::make_unique<OpenBoxes>();
        boxes->whileOpen = [&] {
            const QString press = QAccessibleActionInterface::pressAction();
            if (behind == u"commands") {
                act(f.c.B_Unterbrechen, press);
                act(f.c.NavFirst, press);
                act(f.c.B_Aendern, press);
            } else if (behind == u"choice") {
                act(f.c.RG_Herz->button(0), QAccessibleActionInterface::toggleAction());
            } else if (behind == u"text") {
                QAccessible::queryAccessibleInterface(f.c.DBEdit_Name)
                    ->setText(QAccessible::Value, QStringLiteral("X"));
            } else {
                act(f.c.B_Rueckgaengig, press);
                f.c.find<QAction>("Schliessen1")->trigger();
                f.c.SURKExport1->trigger();
            }
        };
        f.click(f.c.B_Abschliesen);
        QCOMPARE(boxes->infos.size(), 1);
        QVERIFY2(boxes->infos.first().startsWith(QStringLiteral("Hinweis: \r\n")),
                 qPrintable(boxes->infos.first()));
        const int beeps = boxes->beeps;
        boxes.reset();
        QCOMPARE(w.lifecycle().state(), State::Browse);
        QVERIFY(w.isVisible());
        QCOMPARE(f.rowCount("SURK_QZ3_STAMMDATA"), 2);
        QCOMPARE(storedRecord(f, 2), checked);
        QCOMPARE(f.storedRow("SURK_QZ3_STAMMDATA", 1), other);
        QCOMPARE(f.storedRow("SURK_QZ3_DATA", 1), otherData);
        // The export writes the record completed, and only it.
        QCOMPARE(exportLines(f), QList<QByteArray>{exportLineOf(f, checked)});
        // Refused with the beep.
        QVERIFY(beeps > 0);
    }

    // 2. A code its list does not carry, written by another program: shown as no choice, named
    // by the gate, never completed or exported until a choice is made.
    void aCodeOutsideItsListNeverCompletes_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("label");
        QTest::newRow("yes/no") << "HERZ" << 2 << "RG_Herz"
                                << "Herz";
        QTest::newRow("choice list") << "FACHABTLG" << 77 << "CoB_Fachabteilung"
                                     << "Fachabteilung";
    }
    void aCodeOutsideItsListNeverCompletes() {
        QFETCH(QString, column);
        QFETCH(int, code);
        QFETCH(QString, field);
        QFETCH(QString, label);
        CaptureFixture f({QStringLiteral("260100"), 2});
        TFormSURK_QZ3& w = f.w();
        f.click(f.c.B_Neuer);
        f.fillValidRecord();
        f.click(f.c.B_Unterbrechen);
        f.dm.executeSql(QStringLiteral("UPDATE SURK_QZ3_DATA SET %1 = %2").arg(column).arg(code));
        f.dm.commitRetaining();
        w.overview().RefreshOverview();
        const QStringList master = f.storedRow("SURK_QZ3_STAMMDATA", 1);
        const QStringList data = f.storedRow("SURK_QZ3_DATA", 1);

        f.click(f.c.B_Aendern);
        QWidget* control = f.c.find<QWidget>(field.toLatin1().constData());
        if (auto* g = qobject_cast<TRadioGroup*>(control))
            QCOMPARE(g->itemIndex(), -1);
        else
            QCOMPARE(qobject_cast<QComboBox*>(control)->currentIndex(), -1);
        for (QPushButton* command : {f.c.B_Abschliesen, f.c.B_Unterbrechen}) {
            f.prompts.clear();
            f.click(command);
            QCOMPARE(w.lifecycle().state(), State::Change);
            QCOMPARE(f.prompts.infos.size(), 1);
            QVERIFY2(f.prompts.infos.first().startsWith(
                         QStringLiteral(
                             "Der Wert im Feld \"%1\" kann nicht gespeichert werden!\r\nDer Schlüssel %2 ")
                             .arg(label)
                             .arg(code)),
                     qPrintable(f.prompts.infos.first()));
            QCOMPARE(f.storedRow("SURK_QZ3_STAMMDATA", 1), master);
            QCOMPARE(f.storedRow("SURK_QZ3_DATA", 1), data);
        }
        QCOMPARE(exportLines(f), QList<QByteArray>());

        // A choice made: the record completes with it.
        if (auto* g = qobject_cast<TRadioGroup*>(control))
            g->setItemIndex(1);
        else
            f.choose(qobject_cast<QComboBox*>(control), 1);
        const RecordValue checked = w.form().record().toStore(kToday, true);
        f.prompts.clear();
        f.click(f.c.B_Abschliesen);
        QCOMPARE(f.prompts.all, QStringList());
        QCOMPARE(storedRecord(f, 1), checked);
        QCOMPARE(checked.value(*recordField(field)), QVariant(1));
        QCOMPARE(exportLines(f), QList<QByteArray>{exportLineOf(f, checked)});
    }

    // 3. and 5. A field that may not be changed takes no text from outside: the locked facility
    // id, and any field while no record is open (nothing is put into editing).
    void fieldsThatMayNotChangeTakeNoTextFromOutside() {
        CaptureFixture f({QStringLiteral("260100"), 2});
        TFormSURK_QZ3& w = f.w();
        f.addRecord(1, QStringLiteral("Liste"), 0, 0);
        f.addRecord(2, QStringLiteral("Zweite"), 0, 0);
        w.overview().RefreshOverview();

        // Browse: the record tabs hidden.
        for (TVELKDBEdit* e : {f.c.DBEdit_Name, f.c.DBEdit_Einr_ID, f.c.DBEdit_PatNummer}) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(e);
            const QString before = e->Text();
            a->setText(QAccessible::Value, QStringLiteral("9999"));
            a->editableTextInterface()->insertText(0, QStringLiteral("9"));
            QCOMPARE(e->Text(), before);
        }
        const int herz = f.c.RG_Herz->itemIndex();
        f.c.RG_Herz->button(1)->click();
        QCOMPARE(f.c.RG_Herz->itemIndex(), herz);
        f.c.NavNext->click();
        QCOMPARE(f.dm.GetFieldInt(QStringLiteral("EINTRAG_ID"), tsStammData), 2);
        QCOMPARE(f.prompts.errors, QStringList());
        const int beeps = f.prompts.beeps;
        QVERIFY(beeps >= 7);

        // "Neuer" works and stores; the locked facility id refuses the screen reader's text.
        f.click(f.c.B_Neuer);
        QCOMPARE(w.lifecycle().state(), State::New);
        QVERIFY(!f.c.DBEdit_Einr_ID->isEnabled());
        QAccessibleInterface* einr = QAccessible::queryAccessibleInterface(f.c.DBEdit_Einr_ID);
        einr->setText(QAccessible::Value, QStringLiteral("9999"));
        einr->editableTextInterface()->replaceText(0, 6, QStringLiteral("9999"));
        QCOMPARE(f.c.DBEdit_Einr_ID->Text(), QStringLiteral("260100"));
        QCOMPARE(f.prompts.beeps, beeps + 2);
        QAccessible::queryAccessibleInterface(f.c.DBEdit_Name)
            ->setText(QAccessible::Value, QStringLiteral("Neu"));
        const RecordValue checked = w.form().record().toStore(kToday, false);
        f.click(f.c.B_Unterbrechen);
        QCOMPARE(f.prompts.errors, QStringList());
        QCOMPARE(storedRecord(f, 3), checked);
        QCOMPARE(checked.text(RecordTable::Data, QStringLiteral("EINR_ID")), QStringLiteral("260100"));
        QCOMPARE(checked.text(RecordTable::Stammdata, QStringLiteral("NAME")), QStringLiteral("Neu"));
    }

    // 4. A store that is refused changes nothing in the form: the adverse events kept while
    // "AVB vorhanden" is "Nein" are still there when it is set back to "Ja".
    void aRefusedStoreChangesNothingInTheForm() {
        CaptureFixture f({QStringLiteral("260100"), 2});
        TFormSURK_QZ3& w = f.w();
        f.addRecord(1, QStringLiteral("Alt"), 0, 0, {}, QStringLiteral("HERZ"), QStringLiteral("2"));
        w.overview().RefreshOverview();
        const QStringList data = f.storedRow("SURK_QZ3_DATA", 1);
        f.click(f.c.B_Aendern);
        f.c.RG_AVB_vorh->setItemIndex(1);
        f.choose(f.c.CoB_AVB1_Art, 1101);
        f.choose(f.c.CoB_AVB1_SG, 11);
        f.choose(f.c.CoB_AVB1_ZP, 1);
        f.c.RG_AVB_vorh->setItemIndex(0);
        f.click(f.c.B_Unterbrechen); // refused: the heart's code
        QCOMPARE(w.lifecycle().state(), State::Change);
        QCOMPARE(f.storedRow("SURK_QZ3_DATA", 1), data);

        f.c.RG_AVB_vorh->setItemIndex(1);
        QVERIFY(!f.c.GroupBox_AVB1->isHidden());
        QCOMPARE(ComboCode(f.c.CoB_AVB1_Art), 1101);
        QCOMPARE(ComboCode(f.c.CoB_AVB1_SG), 11);
        f.c.RG_Herz->setItemIndex(0);
        const RecordValue checked = w.form().record().toStore(kToday, false);
        f.click(f.c.B_Unterbrechen);
        QCOMPARE(w.lifecycle().state(), State::Browse);
        QCOMPARE(storedRecord(f, 1), checked);
        QCOMPARE(checked.value(RecordTable::Data, QStringLiteral("AVB1")), QVariant(1101));
        QCOMPARE(checked.value(RecordTable::Data, QStringLiteral("AVB_VORH")), QVariant(1));
    }

    // 6. After "Unterbrechen" and "Abschließen" the list is on the record just stored, so that
    // the next "Ändern" opens it and not another patient.
    void theListIsOnTheRecordStored_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("change");
        QTest::newRow("new, interrupted") << "B_Unterbrechen" << false;
        QTest::newRow("new, completed") << "B_Abschliesen" << false;
        QTest::newRow("changed, interrupted") << "B_Unterbrechen" << true;
    }
    void theListIsOnTheRecordStored() {
        QFETCH(QString, command);
        QFETCH(bool, change);
        CaptureFixture f({QStringLiteral("260100"), 2});
        TFormSURK_QZ3& w = f.w();
        for (int id = 1; id <= 4; ++id)
            f.addRecord(id, QStringLiteral("Name%1").arg(id), 0, 0);
        w.overview().setSortOrder(QStringLiteral("NAME"));
        w.overview().RefreshOverview();
        if (change) {
            f.c.NavLast->click();
            f.c.NavPrior->click();
            f.click(f.c.B_Aendern);
        } else {
            f.click(f.c.B_Neuer);
        }
        f.fillValidRecord();
        f.c.DBEdit_Name->SetText(QStringLiteral("Name25"));
        const int id = change ? 3 : 5;
        f.click(f.c.find<QPushButton>(command.toLatin1().constData()));
        QCOMPARE(f.prompts.all, QStringList());
        QCOMPARE(w.lifecycle().state(), State::Browse);
        QCOMPARE(f.dm.GetFieldInt(QStringLiteral("EINTRAG_ID"), tsStammData), id);
        const QModelIndex current = f.c.DBGrid1->currentIndex();
        QCOMPARE(f.c.OverviewRows->data(f.c.OverviewRows->index(current.row(), 0)).toInt(), id);
        f.click(f.c.B_Aendern);
        QCOMPARE(current.row(), 2);
        QCOMPARE(f.c.DBEdit_Name->Text(), QStringLiteral("Name25"));
    }

    // 7. A care level of the settings that its list does not carry is not taken: the user is
    // asked, with why; and the wheel over a choice list changes it only while it has the focus.
    void aCareLevelOutsideItsListIsAskedFor() {
        AppHarness h;
        QVERIFY(h.ok);
        h.writeSite(QStringLiteral("260100"), 5);
        h.prompts.setNextAnswer(false);
        h.start();
        QCOMPARE(h.prompts.questions.size(), 1);
        QVERIFY2(h.prompts.questions.first().startsWith(QStringLiteral(
                     "Hinweis: \r\nDie gespeicherte Versorgungsstufe kann nicht verwendet werden "
                     "(5: keine Versorgungsstufe der Liste).\r\nSie haben nun die Möglichkeit")),
                 qPrintable(h.prompts.questions.first()));
        TFormSURK_QZ3& w = h.window();
        const CaptureControls c(w);
        QCOMPARE(w.site().VersStufe(), -1);
        c.B_Neuer->click();
        QCOMPARE(c.CoB_VersStufe->currentIndex(), -1);
        QVERIFY(c.CoB_VersStufe->isEnabled());
        h.prompts.setNextAnswer(true);
        c.B_Rueckgaengig->click();
    }

    void theWheelChangesAChoiceListOnlyInFocus() {
        CaptureFixture f({QStringLiteral("260100"), 2});
        f.click(f.c.B_Neuer);
        f.c.PageControl1->setCurrentWidget(f.c.TabSh_Daten_01);
        QApplication::processEvents();
        f.choose(f.c.CoB_ASA, 2);
        f.c.DBEdit_AN_DAUER->setFocus();
        const auto wheel = [&](QWidget* w) {
            const QPoint at = w->rect().center();
            QWheelEvent e(at, w->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(w, &e);
        };
        wheel(f.c.CoB_ASA);
        QCOMPARE(ComboCode(f.c.CoB_ASA), 2);
        QCOMPARE(QApplication::focusWidget(), f.c.DBEdit_AN_DAUER);
        f.c.CoB_ASA->setFocus();
        wheel(f.c.CoB_ASA);
        QCOMPARE(ComboCode(f.c.CoB_ASA), 3);
    }
};

QTEST_MAIN(RecordFaultsTest)
#include "RecordFaultsTest.moc"
