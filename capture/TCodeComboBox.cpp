#include "TCodeComboBox.h"

#include "CodeList.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

TCodeComboBox::TCodeComboBox(QWidget* parent) : QComboBox(parent) {
    // Not the wheel focus of a combo box: a wheel turned over it does not take the focus.
    setFocusPolicy(Qt::StrongFocus);
}

int TCodeComboBox::indexOfTypedCode(const QString& digits) const {
    int startsWith = -1;
    for (int i = 0; i < count(); ++i) {
        const QVariant data = itemData(i);
        if (!data.canConvert<TDB_Obj>())
            continue;
        const QString code = QString::number(data.value<TDB_Obj>().Code);
        if (code == digits)
            return i;
        if (startsWith < 0 && code.startsWith(digits))
            startsWith = i;
    }
    return startsWith;
}

void TCodeComboBox::keyPressEvent(QKeyEvent* e) {
    const QString text = e->text();
    const bool digit = text.size() == 1 && text.at(0).isDigit() &&
                       !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !isEditable();
    if (!digit) {
        m_typed.clear();
        QComboBox::keyPressEvent(e);
        return;
    }
    // Digits typed within the interval the platform gives for searching by typing form one
    // code; a pause starts a new one.
    if (!m_sinceLastDigit.isValid() || m_sinceLastDigit.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    m_sinceLastDigit.start();
    int index = indexOfTypedCode(m_typed + text);
    if (index < 0 && !m_typed.isEmpty()) {
        // No code goes on like this: the digit starts a new one.
        m_typed.clear();
        index = indexOfTypedCode(text);
    }
    if (index < 0) {
        // Not a code of this list: perhaps the start of an entry's text.
        m_typed.clear();
        QComboBox::keyPressEvent(e);
        return;
    }
    m_typed += text;
    e->accept();
    if (index != currentIndex()) {
        setCurrentIndex(index);
        Q_EMIT activated(index);
    }
}

void TCodeComboBox::wheelEvent(QWheelEvent* e) {
    if (!hasFocus()) {
        // Left to the page around it.
        e->ignore();
        return;
    }
    QComboBox::wheelEvent(e);
}

void TCodeComboBox::focusOutEvent(QFocusEvent* e) {
    m_typed.clear();
    QComboBox::focusOutEvent(e);
}
