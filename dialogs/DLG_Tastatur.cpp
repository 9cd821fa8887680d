#include "DLG_Tastatur.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

TDLGTastatur::TDLGTastatur(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DLGTastatur"));
    setWindowTitle(QStringLiteral("Tastatur"));
    auto* layout = new QVBoxLayout(this);
    Text_Tastatur = new QTextBrowser(this);
    Text_Tastatur->setObjectName(QStringLiteral("Text_Tastatur"));
    Text_Tastatur->setAccessibleName(QStringLiteral("Tastenbelegung"));
    Text_Tastatur->setOpenLinks(false);
    Text_Tastatur->setMinimumSize(640, 560);
    layout->addWidget(Text_Tastatur);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    OKBtn = new QPushButton(QStringLiteral("&Schließen"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setAccessibleName(QStringLiteral("Schließen"));
    OKBtn->setDefault(true);
    row->addWidget(OKBtn);
    row->addStretch(1);
    layout->addLayout(row);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TDLGTastatur::setSections(const QList<Section>& sections) {
    m_sections = sections;
    // One table, a heading row per section, so that the keys stand in one column; screen
    // readers read it row by row.
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">");
    for (const Section& s : sections) {
        html += QStringLiteral("<tr><td colspan=\"2\"><h3>%1</h3></td></tr>").arg(s.title.toHtmlEscaped());
        for (const auto& [key, meaning] : s.rows)
            html += QStringLiteral("<tr><td width=\"30%\"><b>%1</b></td><td>%2</td></tr>")
                        .arg(key.toHtmlEscaped(), meaning.toHtmlEscaped());
    }
    html += QStringLiteral("</table>");
    Text_Tastatur->setHtml(html);
}
