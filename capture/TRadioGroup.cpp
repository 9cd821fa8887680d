#include "TRadioGroup.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPalette>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
    setAccessibleName(caption);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(6, 2, 6, 2);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(0);
    // The group itself is not a Tab stop; a Tab reaching it is passed to the current item.
    setFocusPolicy(Qt::NoFocus);
}

TRadioGroup::~TRadioGroup() = default;

void TRadioGroup::clearItems() {
    const bool hadSelection = m_index >= 0;
    m_index = -1;
    for (QRadioButton* b : std::as_const(m_buttons))
        delete b;
    m_buttons.clear();
    m_items.clear();
    if (hadSelection)
        Q_EMIT itemIndexChanged(-1);
}

void TRadioGroup::addItem(const TDB_Obj& obj) {
    auto* b = new QRadioButton(obj.Text, this);
    const int index = count();
    b->setObjectName(objectName() + QStringLiteral("_%1").arg(index));
    // Exclusivity is kept here, so that "nothing selected" stays possible.
    b->setAutoExclusive(false);
    b->installEventFilter(this);
    // The item's state, whatever changed it (a click, a key, a screen reader's toggle): an
    // item checked becomes the group's choice, and the chosen item cannot be unchecked alone.
    connect(b, &QRadioButton::toggled, this, [this, index](bool on) {
        if (m_settingItems)
            return;
        if (on)
            setItemIndex(index);
        else if (index == m_index)
            m_buttons[index]->setChecked(true);
    });
    // Items made after the window was built would otherwise come last in the Tab order.
    // setTabOrder ignores widgets without focus, so the group takes part for a moment.
    if (m_buttons.isEmpty()) {
        setFocusPolicy(Qt::TabFocus);
        QWidget::setTabOrder(this, b);
        setFocusPolicy(Qt::NoFocus);
    } else {
        QWidget::setTabOrder(m_buttons.last(), b);
    }
    m_items.append(obj);
    m_buttons.append(b);
    relayout();
    updateTabStop();
}

void TRadioGroup::relayout() {
    // Column by column, as many rows as the larger column needs.
    const int rows = (count() + 1) / 2;
    for (int i = 0; i < count(); ++i) {
        m_grid->removeWidget(m_buttons[i]);
        m_grid->addWidget(m_buttons[i], rows > 0 ? i % rows : 0, rows > 0 ? i / rows : 0);
    }
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
}

void TRadioGroup::setItemIndex(int index) {
    if (index < 0 || index >= count())
        index = -1;
    m_settingItems = true;
    for (int i = 0; i < count(); ++i)
        if (m_buttons[i]->isChecked() != (i == index))
            m_buttons[i]->setChecked(i == index);
    m_settingItems = false;
    if (index == m_index)
        return;
    m_index = index;
    updateTabStop();
    Q_EMIT itemIndexChanged(index);
}

void TRadioGroup::updateTabStop() {
    const int stop = m_index >= 0 ? m_index : 0;
    QWidget* focused = QApplication::focusWidget();
    for (int i = 0; i < count(); ++i)
        m_buttons[i]->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
    // Keep the focus on the item that is now the group's stop.
    if (focused && m_buttons.contains(focused) && stop < count() && focused != m_buttons[stop])
        m_buttons[stop]->setFocus(Qt::OtherFocusReason);
}

void TRadioGroup::moveSelection(int step) {
    if (count() == 0)
        return;
    int next = m_index < 0 ? 0 : m_index + step;
    next = std::clamp(next, 0, count() - 1);
    setItemIndex(next);
    m_buttons[next]->setFocus(Qt::OtherFocusReason);
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && m_buttons.contains(qobject_cast<QRadioButton*>(watched))) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return QGroupBox::eventFilter(watched, event);
        if (selectByKey(key->text()))
            return true;
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            moveSelection(-1);
            return true;
        case Qt::Key_Down:
        case Qt::Key_Right:
            moveSelection(+1);
            return true;
        default:
            break;
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

bool TRadioGroup::selectByKey(const QString& text) {
    if (text.size() != 1 || !text.at(0).isLetterOrNumber())
        return false;
    const QChar c = text.at(0);
    int found = -1;
    for (int i = 0; i < count() && found < 0; ++i) {
        // A digit is an entry's code ("1" for "Ja", "0" for "Nein"), a letter the start of its
        // text ("j", "n").
        if (c.isDigit() ? m_items[i].Code == c.digitValue()
                        : m_items[i].Text.startsWith(c, Qt::CaseInsensitive))
            found = i;
    }
    if (found < 0)
        return false;
    setItemIndex(found);
    m_buttons[found]->setFocus(Qt::OtherFocusReason);
    return true;
}

void TRadioGroup::setTextColor(const QColor& color) {
    QPalette pal = palette();
    const QPalette normal = QApplication::palette(this);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, QPalette::WindowText,
                     color.isValid() ? color : normal.color(g, QPalette::WindowText));
        pal.setColor(g, QPalette::ButtonText,
                     color.isValid() ? color : normal.color(g, QPalette::ButtonText));
    }
    setPalette(pal);
}

QColor TRadioGroup::textColor() const {
    return palette().color(QPalette::Active, QPalette::WindowText);
}
