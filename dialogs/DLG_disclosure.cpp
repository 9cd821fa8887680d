/*
 * Shows Disclosure.rtf from the given program folder in a read-only text browser, converted to
 * HTML by rtf::toHtml. The file is read again at every show, and the opening and the conversion
 * both run inside guarded.
 */
#include "DLG_disclosure.h"

#include "ErrorApplication.h"
#include "RtfReader.h"
#include "ScreenFit.h"
#include "SurkError.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

TDLGDisclosure::TDLGDisclosure(const QString& programDir, QWidget* parent)
    : QDialog(parent), m_programDir(programDir) {
    setObjectName(QStringLiteral("DLGDisclosure"));
    setWindowTitle(QStringLiteral("Disclosure – weitere Informationen auf den Internetseiten von VELK"));
    auto* layout = new QVBoxLayout(this);
    RichEdit1 = new QTextBrowser(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setAccessibleName(QStringLiteral("Rechtliche Hinweise"));
    RichEdit1->setFrameShape(QFrame::NoFrame);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A clicked link does not replace the shown text.
    RichEdit1->setOpenLinks(false);
    QPalette pal = RichEdit1->palette();
    // The text area takes the button colour as its background, so the text sits on the dialog's
    // face rather than on a white field.
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    RichEdit1->setPalette(pal);
    RichEdit1->setFixedSize(721, 417);
    layout->addWidget(RichEdit1);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    OKBtn = new QPushButton(QStringLiteral("&Schließen"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setAccessibleName(QStringLiteral("Schließen"));
    OKBtn->setDefault(true);
    row->addWidget(OKBtn);
    row->addStretch(1);
    layout->addLayout(row);
    screenfit::fixSize(this, QSize(739, 476));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

// Every show, spontaneous ones included, reads the file again.
void TDLGDisclosure::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TDLGDisclosure::FormShow() {
    // Clearing first means a failed read leaves the view empty rather than showing the old text.
    RichEdit1->clear();
    guarded([&] {
        const QString path = QDir(m_programDir).filePath(QStringLiteral("Disclosure.rtf"));
        QFile f(path);
        // The error names the path in the platform's own separators and adds Qt's reason for the
        // failure.
        if (!f.open(QIODevice::ReadOnly))
            throw SurkError(QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden.\r\n%2")
                                .arg(QDir::toNativeSeparators(path), f.errorString()));
        // toHtml throws SurkError when the file does not start with an RTF header.
        RichEdit1->setHtml(rtf::toHtml(f.readAll()));
    });
}
