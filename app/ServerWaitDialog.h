#pragma once

#include "WaitingCalls.h"

#include <QDialog>

class QLabel;
class QPushButton;

// The window's side of waiting for the database server: the wait cursor after a moment, and
// after a few seconds a modal window that says which server does not answer and offers to
// give up the wait ("Warten abbrechen", also Escape or closing the window). Enter does not
// give it up, so that typing on does no harm.
class ServerWaitDialog : public QDialog {
    Q_OBJECT
public:
    explicit ServerWaitDialog(const QString& title, QWidget* parent = nullptr);

    static QString text(const QString& server);

    QLabel* Label_Text = nullptr;
    QPushButton* B_Abbrechen = nullptr;

    void setAbandon(std::function<void()> abandon) { m_abandon = std::move(abandon); }

protected:
    void reject() override;

private:
    std::function<void()> m_abandon;
};

class ServerWaitDisplay : public WaitDisplay {
public:
    explicit ServerWaitDisplay(const QString& title) : m_title(title) {}
    ~ServerWaitDisplay() override;

    void busy(bool on) override;
    void offer(const QString& server, const std::function<void()>& abandon) override;
    void withdraw() override;

private:
    QString m_title;
    ServerWaitDialog* m_dialog = nullptr;
};
