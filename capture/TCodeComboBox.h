#pragma once

#include <QComboBox>
#include <QElapsedTimer>
#include <QString>

// A choice list whose entries carry their code-list entry (TDB_Obj). Typing digits chooses
// the entry with that code ("2" for "ASA II", "1301" in a list of adverse events), digits
// typed in quick succession forming one code as letters form the start of a text; a code
// being typed chooses the first entry whose code starts with it. Letters search the texts
// as in every choice list. The wheel changes the entry only while the list has the focus, so
// that a wheel turned over a form scrolls past it.
class TCodeComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TCodeComboBox(QWidget* parent = nullptr);

    // The entry whose code is the digits typed so far, else the first whose code starts with
    // them; -1 when none.
    int indexOfTypedCode(const QString& digits) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    QString m_typed;
    QElapsedTimer m_sinceLastDigit;
};
