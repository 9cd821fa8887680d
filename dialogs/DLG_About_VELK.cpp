/*
 * Builds the frameless, always-on-top about box on the shared VELK face, with three selectable
 * lines of what is running and two buttons, and runs the disclosure dialog after it when asked.
 * The Disclosure button only sets ShowDisclosureOnClose and closes the box. exec clears that flag
 * before each run and, once the about box has returned, runs the given disclosure dialog, so the
 * two are never shown at once.
 */
#include "DLG_About_VELK.h"

#include "DLG_disclosure.h"
#include "ScreenFit.h"
#include "SplashVELK.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFRMAboutVELK::TFRMAboutVELK(TDLGDisclosure* disclosure, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_disclosure(disclosure) {
    setObjectName(QStringLiteral("FRMAboutVELK"));
    setWindowTitle(QStringLiteral("Über SURK QZ3 – weitere Informationen auf den Internetseiten von VELK"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* face = makeVelkFace(this);
    layout->addWidget(face);
    // The cast relies on the face being laid out by a QVBoxLayout. Each line goes in ahead of that
    // layout's last item, so the lines keep their order below what the face already holds.
    auto* faceLayout = static_cast<QVBoxLayout*>(face->layout());
    // Administrators copy paths from here, so the lines can be selected with the mouse.
    const auto infoLine = [&](const char* name) {
        auto* l = new QLabel(face);
        l->setObjectName(QLatin1String(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setWordWrap(true);
        faceLayout->insertWidget(faceLayout->count() - 1, l);
        return l;
    };
    faceLayout->insertSpacing(faceLayout->count() - 1, 6);
    Label_Version = infoLine("Label_Version");
    Label_Database = infoLine("Label_Database");
    Label_Configuration = infoLine("Label_Configuration");
    // Until the caller sets them, all three lines read "unbekannt".
    setRunningInfo(QString(), QString(), QString());

    auto* row = new QHBoxLayout();
    row->setContentsMargins(27, 0, 27, 12);
    Button2 = new QPushButton(QStringLiteral("&Disclosure"), face);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAccessibleName(QStringLiteral("Disclosure"));
    Button1 = new QPushButton(QStringLiteral("&Schließen"), face);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(QStringLiteral("Schließen"));
    Button1->setDefault(true);
    row->addWidget(Button2);
    row->addStretch(1);
    row->addWidget(Button1);
    faceLayout->addLayout(row);
    // The face of the splash window and the three lines of what is running where.
    screenfit::fixSize(this, QSize(743, 545));

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, [this] {
        // The flag is set first: accept ends QDialog::exec, and exec reads the flag right after it
        // returns.
        ShowDisclosureOnClose = true;
        accept();
    });
}

void TFRMAboutVELK::setRunningInfo(const QString& version, const QString& database, const QString& configuration) {
    const QString unknown = QStringLiteral("unbekannt");
    Label_Version->setText(QStringLiteral("Version: ") + (version.isEmpty() ? unknown : version));
    Label_Database->setText(QStringLiteral("Datenbank: ") + (database.isEmpty() ? unknown : database));
    Label_Configuration->setText(QStringLiteral("Konfiguration: ") + (configuration.isEmpty() ? unknown : configuration));
}

int TFRMAboutVELK::exec() {
    // Cleared at each run, so a Disclosure click from an earlier opening does not bring up the
    // disclosure dialog after a plain close.
    ShowDisclosureOnClose = false;
    const int result = QDialog::exec();
    // The about box has closed; now the disclosure dialog may take over.
    if (ShowDisclosureOnClose && m_disclosure)
        m_disclosure->exec();
    return result;
}
