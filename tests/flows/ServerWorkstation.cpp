// One workstation for the server flow test: the whole program in its own process and its
// own program folder, configured for a database on the server, storing records through its
// main window as fast as it can.
//
// Standard input, one value a line: database name, user, password, workstation tag ("A" or
// "B"), number of records, a file to write once started, and a file to wait for before the
// first record (so that all workstations start together). Exit code 0 when every record was
// stored without a message.
//
// Record n of workstation A: surname "A", patient number n, sex 1, anaesthesia time n + 1
// (B: sex 2). Every third record is completed with "Abschließen", the others interrupted
// with "Unterbrechen"; every seventh is first discarded with "Rückgängig" and typed again.

#include "AppHarness.h"
#include "ServerConfig.h"
#include "VELKComponents.h"
#include "ValidRecord.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTextStream>
#include <QThread>

#include <cstdio>

namespace {

void click(QPushButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
}

void typeRecord(TFormSURK_QZ3& w, const CaptureControls& ui, const QString& tag, int n, bool complete) {
    if (complete)
        fillValidRecord(w, ui);
    ui.DBEdit_Name->SetText(tag);
    ui.DBEdit_PatNummer->SetText(QString::number(n));
    chooseCode(ui.CoB_Geschlecht1, tag == QLatin1String("A") ? 1 : 2);
    w.form().CoB_Geschlecht1Exit();
    ui.DBEdit_AN_DAUER->SetText(QString::number(n + 1));
}

int fail(const QString& what) {
    std::fprintf(stderr, "%s\n", qPrintable(what));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTextStream in(stdin);
    const QString dbName = in.readLine();
    const QString user = in.readLine();
    const QString password = in.readLine();
    const QString tag = in.readLine();
    const int count = in.readLine().toInt();
    const QString readyFile = in.readLine();
    const QString startFile = in.readLine();

    AppHarness h;
    if (!h.ok)
        return fail(QStringLiteral("program folder not prepared"));
    try {
        writeServerSiteIni(h.path(QStringLiteral("SURK_QZ3_Site.Ini")), dbName, user, password);
    } catch (const std::exception& e) {
        return fail(QString::fromStdString(e.what()));
    }
    h.writeSite(QStringLiteral("260999"), 2);
    h.start();
    TFormSURK_QZ3& w = h.window();
    const CaptureControls ui(w);
    if (!h.dm().isConnected() || !h.prompts.errors.isEmpty())
        return fail(QStringLiteral("start-up: ") + h.prompts.all.join(u'|'));

    h.prompts.clear();
    QFile(readyFile).open(QIODevice::WriteOnly);
    for (int i = 0; i < 3000 && !QFile::exists(startFile); ++i)
        QThread::msleep(20);

    for (int n = 1; n <= count; ++n) {
        const bool complete = n % 3 == 0;
        click(ui.B_Neuer);
        typeRecord(w, ui, tag, n, complete);
        if (n % 7 == 0) {
            h.prompts.setNextAnswer(true);
            click(ui.B_Rueckgaengig);
            click(ui.B_Neuer);
            typeRecord(w, ui, tag, n, complete);
        }
        click(complete ? ui.B_Abschliesen : ui.B_Unterbrechen);
        if (w.lifecycle().state() != RecordLifecycle::State::Browse || !h.prompts.errors.isEmpty() ||
            !h.prompts.infos.isEmpty())
            return fail(QStringLiteral("record %1 not stored: %2").arg(n).arg(h.prompts.all.join(u'|')));
    }
    h.stop();
    return 0;
}
