#pragma once

// Reading a window the way screen readers and automation tools do: through its accessible
// tree, its Tab chain and its access keys.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTabBar>
#include <QtTest/QTest>

namespace a11y {

inline QAccessibleInterface* of(QObject* o) {
    return QAccessible::queryAccessibleInterface(o);
}

// Every interface below root that is not hidden, root first, parents before children.
inline QList<QAccessibleInterface*> visibleTree(QAccessibleInterface* root) {
    QList<QAccessibleInterface*> out;
    if (!root || !root->isValid() || root->state().invisible)
        return out;
    out << root;
    for (int i = 0; i < root->childCount(); ++i)
        out << visibleTree(root->child(i));
    return out;
}

// Visible label text as a name: without the access-key marker, the colon and blanks.
inline QString labelName(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && ++i == text.size())
            break;
        out += text.at(i);
    }
    out = out.trimmed();
    if (out.endsWith(u':'))
        out.chop(1);
    return out.trimmed();
}

// The label whose buddy is w, in w's window.
inline QLabel* buddyLabel(QWidget* w) {
    for (QLabel* l : w->window()->findChildren<QLabel*>())
        if (l->buddy() == w)
            return l;
    return nullptr;
}

// A name for a Tab stop: an item of a button group by its group, the tab bar as "Reiter".
inline QString stopName(QWidget* w) {
    if (!w)
        return QStringLiteral("<none>");
    if (qobject_cast<QTabBar*>(w))
        return QStringLiteral("Reiter");
    if (qobject_cast<QRadioButton*>(w) && w->parentWidget() && w->parentWidget()->inherits("TRadioGroup"))
        return w->parentWidget()->objectName();
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The Tab stops met from the current focus, pressing Tab until the focus is back.
inline QStringList tabCycle(int limit = 150) {
    QWidget* start = QApplication::focusWidget();
    QStringList stops{stopName(start)};
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (now == start)
            return stops;
        stops << stopName(now);
    }
    stops << QStringLiteral("<no cycle>");
    return stops;
}

// Access keys that more than one visible, enabled owner claims in window, as
// "key: owner, owner".
inline QStringList accessKeyClashes(QWidget* window) {
    QMultiMap<QString, QString> owners;
    auto add = [&](const QString& text, QWidget* owner, const QString& what) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty() || !owner->isVisible() || !owner->isEnabled())
            return;
        owners.insert(key.toString(), what);
    };
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        add(b->text(), b, b->objectName());
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->buddy())
            add(l->text(), l, l->objectName());
    for (QGroupBox* g : window->findChildren<QGroupBox*>())
        add(g->title(), g, g->objectName());
    for (QTabBar* t : window->findChildren<QTabBar*>())
        for (int i = 0; i < t->count(); ++i)
            if (t->isTabVisible(i) && t->isTabEnabled(i))
                add(t->tabText(i), t, t->tabText(i));
    for (QMenuBar* m : window->findChildren<QMenuBar*>())
        for (QAction* a : m->actions())
            if (a->isVisible() && a->isEnabled())
                add(a->text(), m, a->text());
    QStringList clashes;
    // An open menu is a state of its own: its items' keys must differ among themselves.
    for (QMenuBar* m : window->findChildren<QMenuBar*>())
        for (QAction* a : m->actions())
            if (QMenu* menu = a->menu()) {
                QMultiMap<QString, QString> items;
                for (QAction* item : menu->actions()) {
                    const QKeySequence key = QKeySequence::mnemonic(item->text());
                    if (!key.isEmpty() && item->isVisible())
                        items.insert(key.toString(), item->text());
                }
                for (const QString& key : items.uniqueKeys())
                    if (items.count(key) > 1)
                        clashes << key + QStringLiteral(": ") +
                                       QStringList(items.values(key)).join(QStringLiteral(", "));
            }
    for (const QString& key : owners.uniqueKeys())
        if (owners.count(key) > 1)
            clashes << key + QStringLiteral(": ") +
                           QStringList(owners.values(key)).join(QStringLiteral(", "));
    return clashes;
}

} // namespace a11y
