#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QPushButton;
class QTextBrowser;

// The keyboard help ("Tastatur"): the keys of the capture window in a few short tables, read
// only. The window that owns the keys gives the tables, so the list says what the window
// really has.
class TDLGTastatur : public QDialog {
    Q_OBJECT
public:
    struct Section {
        QString title;
        QList<QPair<QString, QString>> rows; // key, what it does
    };

    explicit TDLGTastatur(QWidget* parent = nullptr);

    void setSections(const QList<Section>& sections);
    const QList<Section>& sections() const { return m_sections; }

    QTextBrowser* Text_Tastatur = nullptr;
    QPushButton* OKBtn = nullptr;

private:
    QList<Section> m_sections;
};
