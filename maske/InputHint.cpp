#include "InputHint.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>

namespace {

// Read as a notification: screen readers speak one when it is shown.
class AccessibleInputHint : public QAccessibleWidget {
public:
    explicit AccessibleInputHint(QLabel* label) : QAccessibleWidget(label, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* hintFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TInputHint") && object && object->isWidgetType())
        return new AccessibleInputHint(static_cast<QLabel*>(object));
    return nullptr;
}

} // namespace

TInputHint::TInputHint(QWidget* window) : QLabel(window) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(hintFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("InputHint"));
    setWordWrap(true);
    setMaximumWidth(kMaxWidth);
    setMargin(4);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

TInputHint* TInputHint::of(const QWidget* window) {
    return window ? window->findChild<TInputHint*>(QStringLiteral("InputHint"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

TInputHint* TInputHint::show(QWidget* field, const QString& text) {
    if (!field || text.isEmpty())
        return nullptr;
    QWidget* window = field->window();
    TInputHint* hint = of(window);
    if (!hint)
        hint = new TInputHint(window);
    if (hint->m_field != field) {
        if (hint->m_field)
            hint->m_field->removeEventFilter(hint);
        hint->m_field = field;
        field->installEventFilter(hint);
    }
    // Hidden and shown again, so that the same hint twice is announced twice.
    hint->hide();
    hint->setText(text);
    hint->place();
    hint->QLabel::show();
    hint->raise();
    QAccessibleEvent shown(hint, QAccessible::Alert);
    QAccessible::updateAccessibility(&shown);
    hint->m_timer.start(DisplayMs);
    return hint;
}

void TInputHint::place() {
    QWidget* window = parentWidget();
    // One line as long as it fits; longer hints wrap.
    const int oneLine = fontMetrics().horizontalAdvance(text()) + 2 * (margin() + frameWidth()) + 2;
    // Never wider than the window: a small dialog gets a hint that wraps.
    setMaximumWidth(qBound(80, window->width() - 8, kMaxWidth));
    setMinimumWidth(qMin(oneLine, maximumWidth()));
    adjustSize();
    // Right of the field, or below it when the window has no room there.
    QPoint at = m_field->mapTo(window, QPoint(m_field->width() + 6, 0));
    if (at.x() + width() > window->width() - 4)
        at = m_field->mapTo(window, QPoint(0, m_field->height() + 2));
    at.setX(qBound(0, at.x(), qMax(0, window->width() - width())));
    at.setY(qBound(0, at.y(), qMax(0, window->height() - height())));
    move(at);
}

bool TInputHint::eventFilter(QObject* watched, QEvent* event) {
    // A field that disappears (its tab or dialog goes) takes its hint along.
    if (watched == m_field && (event->type() == QEvent::Hide || event->type() == QEvent::Destroy))
        hide();
    return QLabel::eventFilter(watched, event);
}
