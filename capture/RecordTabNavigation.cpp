#include "RecordTabNavigation.h"

#include "VELKComponents.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>

namespace {

// A stop of Tab below root, judged as if root were shown.
bool isTabStop(const QWidget* w, const QWidget* root) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isEnabled() &&
           w->isVisibleTo(root) && root->isAncestorOf(w);
}

// The stop the window's focus chain reaches from w (a visible, enabled widget).
QWidget* chainNeighbour(QWidget* w, bool next) {
    QWidget* i = w;
    while ((i = next ? i->nextInFocusChain() : i->previousInFocusChain()) != w) {
        if ((i->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !i->focusProxy() && i->isEnabled() &&
            i->isVisible() && i->window() == w->window())
            return i;
    }
    return nullptr;
}

// A field that refuses its text is not left for another tab: its leave check runs where it
// is, tells why and keeps the focus, and the tab stays in front.
bool refusesToLeave(QWidget* focus) {
    auto* edit = qobject_cast<TVELKCostomEdit*>(focus);
    if (!edit || edit->acceptsText(edit->Text()))
        return false;
    edit->commitInput();
    return true;
}

int pageStep(const QKeyEvent* k) {
    const Qt::KeyboardModifiers mods = k->modifiers();
    if (!(mods & Qt::ControlModifier) || (mods & Qt::AltModifier))
        return 0;
    switch (k->key()) {
    case Qt::Key_Tab:
        return mods & Qt::ShiftModifier ? -1 : 1;
    case Qt::Key_Backtab:
        return -1;
    case Qt::Key_PageDown:
        return 1;
    case Qt::Key_PageUp:
        return -1;
    default:
        return 0;
    }
}

} // namespace

RecordTabNavigation::RecordTabNavigation(QTabWidget* tabs, const QList<QWidget*>& pages, QWidget* window)
    : QObject(window), m_tabs(tabs), m_pages(pages), m_window(window) {
    // Before any control of the window sees the keys: a choice list would change its entry
    // on Ctrl+PageDown and swallow Ctrl+Tab.
    qApp->installEventFilter(this);
}

RecordTabNavigation::~RecordTabNavigation() {
    qApp->removeEventFilter(this);
}

QWidget* RecordTabNavigation::firstTabStop(QWidget* page) {
    for (QWidget* i = page->nextInFocusChain(); i != page; i = i->nextInFocusChain())
        if (isTabStop(i, page))
            return i;
    return nullptr;
}

QWidget* RecordTabNavigation::lastTabStop(QWidget* page) {
    for (QWidget* i = page->previousInFocusChain(); i != page; i = i->previousInFocusChain())
        if (isTabStop(i, page))
            return i;
    return nullptr;
}

QWidget* RecordTabNavigation::recordPageOf(const QWidget* w) const {
    for (QWidget* p : m_pages)
        if (w && p->isAncestorOf(w))
            return p;
    return nullptr;
}

QWidget* RecordTabNavigation::neighbourPage(QWidget* page, int step, bool wrap) const {
    const int n = m_tabs->count();
    int i = m_tabs->indexOf(page);
    for (int pass = 1; pass < n; ++pass) {
        i += step;
        if (i < 0 || i >= n) {
            if (!wrap)
                return nullptr;
            i = (i + n) % n;
        }
        QWidget* candidate = m_tabs->widget(i);
        if (m_tabs->isTabVisible(i) && m_tabs->isTabEnabled(i) && m_pages.contains(candidate) &&
            firstTabStop(candidate))
            return candidate;
    }
    return nullptr;
}

void RecordTabNavigation::bringToFront(QWidget* page, QWidget* focus, Qt::FocusReason reason) {
    // The field in focus is left first, with its leave check, so that the tab widget does not
    // move the focus by itself; a field that refuses its text takes it back afterwards.
    if (QWidget* old = QApplication::focusWidget(); old && focus)
        old->clearFocus();
    m_tabs->setCurrentWidget(page);
    if (focus)
        focus->setFocus(reason);
}

bool RecordTabNavigation::moveAcrossPages(bool next) {
    QWidget* from = QApplication::focusWidget();
    QWidget* page = recordPageOf(from);
    if (!page || m_tabs->currentWidget() != page)
        return false;
    if (refusesToLeave(from))
        return true;
    QWidget* following = chainNeighbour(from, next);
    if (following && page->isAncestorOf(following))
        return false;
    QWidget* target = neighbourPage(page, next ? 1 : -1, false);
    if (!target)
        return false;
    bringToFront(target, next ? firstTabStop(target) : lastTabStop(target),
                 next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void RecordTabNavigation::switchTab(int step) {
    QWidget* current = m_tabs->currentWidget();
    QWidget* target = nullptr;
    const int n = m_tabs->count();
    for (int pass = 1, i = m_tabs->currentIndex(); pass < n && !target; ++pass) {
        i = (i + step + n) % n;
        if (m_tabs->isTabVisible(i) && m_tabs->isTabEnabled(i))
            target = m_tabs->widget(i);
    }
    if (!target || target == current)
        return;
    QWidget* focus = QApplication::focusWidget();
    if (refusesToLeave(focus))
        return;
    const bool focusOnPage = focus && current && current->isAncestorOf(focus);
    bringToFront(target, focusOnPage ? firstTabStop(target) : nullptr, Qt::OtherFocusReason);
}

bool RecordTabNavigation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != m_window)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int step = pageStep(key);
    if (step == 0) {
        // Tab and Shift+Tab themselves: only from a field of a record tab, and only when
        // they would leave it. (Not through the window's focusNextPrevChild, which Qt also
        // calls when a page with the focus is hidden.)
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        const bool tab = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        const bool backtab = key->key() == Qt::Key_Backtab ||
                             (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if (event->type() != QEvent::KeyPress || !plain || !(tab || backtab) ||
            w != QApplication::focusWidget())
            return false;
        // A masked edit with a key preview lets its handler decide about Tab.
        if (auto* edit = qobject_cast<TVELKCostomEdit*>(w); edit && edit->OnKeyPreview)
            return false;
        return moveAcrossPages(tab);
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Claimed for the key press, so that no shortcut of the focus widget takes it.
        event->accept();
        return true;
    }
    switchTab(step);
    return true;
}
