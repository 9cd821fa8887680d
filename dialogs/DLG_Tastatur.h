#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QPushButton;
class QTableWidget;

// The keyboard help ("Tastatur"): the keys of the capture window in one table, a heading row
// per section, read only. The window that owns the keys gives the sections, so the list says
// what the window really has. The table takes the focus when the help opens: the arrow and
// page keys walk and scroll it, and a screen reader reads it row by row, key and meaning.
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

    // Columns "Taste" and "Wirkung"; a section's heading spans both.
    QTableWidget* Grid_Tastatur = nullptr;
    QPushButton* OKBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void fitKeyColumn();

    QList<Section> m_sections;
};
