#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>

// A short German hint beside a field: why a key or a text was refused ("Tag 31 gibt es im
// November nicht"), or how a text was completed. A window has one; a new hint replaces the
// one shown. It stays for a few seconds, lets clicks through to what it covers, and screen
// readers announce it (a notification whose name is the hint, shown afresh each time).
class TInputHint : public QLabel {
    Q_OBJECT
public:
    // How long a hint stays, in milliseconds.
    static constexpr int DisplayMs = 5000;
    // The widest a hint gets in a large window.
    static constexpr int kMaxWidth = 360;

    // Shows text next to field, in field's window.
    static TInputHint* show(QWidget* field, const QString& text);
    // The window's hint; null before the first one.
    static TInputHint* of(const QWidget* window);

    // The field the hint belongs to (null when it is gone).
    QWidget* field() const { return m_field; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TInputHint(QWidget* window);
    void place();

    QPointer<QWidget> m_field;
    QTimer m_timer;
};
