#pragma once

#include <QList>
#include <QObject>

class QTabWidget;
class QWidget;

// The keyboard between the record tabs of the capture window.
//
// Tab from the last field of a record tab goes on to the first field of the next visible
// record tab, bringing it to the front; Shift+Tab from the first field goes back to the last
// field of the one before. From the last tab Tab goes on to the buttons below the tabs, from
// the first Shift+Tab to the tab bar, as everywhere else. A field that refuses its text keeps
// the focus and its tab stays in front, whichever key asks to leave it.
//
// Ctrl+Tab and Ctrl+PageDown bring the next visible tab to the front, Ctrl+Shift+Tab and
// Ctrl+PageUp the one before (from the last to the first and back), whatever control of the
// window has the focus; the keys never reach the control, so a choice list keeps its entry.
// A field in focus goes with its tab: the focus moves to the first field of the new tab.
class RecordTabNavigation : public QObject {
    Q_OBJECT
public:
    // pages: the record tabs among the tabs of the window's tab widget.
    RecordTabNavigation(QTabWidget* tabs, const QList<QWidget*>& pages, QWidget* window);
    ~RecordTabNavigation() override;

    // Tab (next) or Shift+Tab from the focus: true when the key was handled here (the focus
    // went to another record tab, or a field refusing its text kept it), false when the
    // window's own focus chain decides.
    bool moveAcrossPages(bool next);
    // Brings the next (step 1) or previous (-1) visible tab to the front.
    void switchTab(int step);

    // The first and last field a Tab reaches on a page (also on a page not in front).
    static QWidget* firstTabStop(QWidget* page);
    static QWidget* lastTabStop(QWidget* page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* recordPageOf(const QWidget* w) const;
    // The record tab that is the step-th visible one from page, or null.
    QWidget* neighbourPage(QWidget* page, int step, bool wrap) const;
    void bringToFront(QWidget* page, QWidget* focus, Qt::FocusReason reason);

    QTabWidget* m_tabs;
    QList<QWidget*> m_pages;
    QWidget* m_window;
};
