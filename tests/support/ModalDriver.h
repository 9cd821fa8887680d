#pragma once

// Acts on the modal dialogs a flow opens, one prepared action per dialog in order. A modal
// dialog without an action left is closed and recorded, so a flow never hangs on it.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

class ModalDriver : public QObject {
public:
    ModalDriver() {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
        m_timer.start();
    }

    // The action gets the dialog and must close it.
    template <typename Dialog> void then(std::function<void(Dialog&)> act) {
        m_actions.push_back([act](QWidget* w) {
            if (auto* d = qobject_cast<Dialog*>(w))
                act(*d);
            else
                w->close();
        });
    }

    bool allUsed() const { return m_actions.empty(); }
    QStringList seen;       // object names of the dialogs met, in order
    QStringList unexpected; // those that found no action

private:
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || m_busy)
            return;
        m_busy = true;
        seen << w->objectName();
        if (m_actions.empty()) {
            unexpected << w->objectName();
            w->close();
        } else {
            const auto act = m_actions.front();
            m_actions.pop_front();
            act(w);
        }
        m_busy = false;
    }

    QTimer m_timer;
    std::deque<std::function<void(QWidget*)>> m_actions;
    bool m_busy = false;
};
