/*
 * Supplies Qt accessible interfaces for radio buttons inside a TRadioGroup, for the group itself,
 * and for combo boxes, through a factory registered with QAccessible. The factory picks an
 * interface by the class name it is given. Item and group names and the group's value come from
 * the visible text with mnemonic ampersands removed. The combo box interface also exposes its
 * chosen entry through a read-only text interface, and lists the popup view and, for an editable
 * box, the line edit as its children.
 */
#include "AccessibleWidgets.h"

#include "TRadioGroup.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// "&Ja" reads "Ja", "A&&B" reads "A&B".
QString withoutMnemonic(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An ampersand is skipped and the character after it is copied as it is. For "A&&B", i=1
        // is '&', i becomes 2 and that '&' is copied, then 'B' is copied. A trailing lone '&' ends
        // the loop without output.
        if (text.at(i) == u'&' && ++i == text.size())
            break;
        out += text.at(i);
    }
    return out;
}

class AccessibleYesNoItem : public QAccessibleWidget {
public:
    explicit AccessibleYesNoItem(QRadioButton* button)
        : QAccessibleWidget(button, QAccessible::RadioButton) {}

    // Named by its own text: QAccessibleWidget would fall back to the group's caption.
    QString text(QAccessible::Text t) const override {
        // An explicit accessible name wins; otherwise the button's own text is used.
        if (t == QAccessible::Name)
            return widget()->accessibleName().isEmpty() ? withoutMnemonic(button()->text())
                                                        : widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Always checkable, because the item is reported with the radio button role.
        s.checkable = true;
        s.checked = button()->isChecked();
        s.pressed = button()->isDown();
        return s;
    }

    QStringList actionNames() const override {
        QStringList names;
        // Toggle is offered only while the button is enabled, and it comes before the inherited
        // actions.
        if (widget()->isEnabled())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        // A disabled button ignores every action, including the inherited ones.
        if (!widget()->isEnabled())
            return;
        // A click goes through the group, which unchecks the other item; toggling the button
        // alone would leave both checked.
        if (action == toggleAction() || action == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    // The static_cast holds because the factory builds this class only for QRadioButton objects.
    QRadioButton* button() const { return static_cast<QRadioButton*>(widget()); }
};

class AccessibleYesNoGroup : public QAccessibleWidget {
public:
    explicit AccessibleYesNoGroup(TRadioGroup* group) : QAccessibleWidget(group, QAccessible::Grouping) {}

    QString text(QAccessible::Text t) const override {
        const QString own = QAccessibleWidget::text(t);
        switch (t) {
        case QAccessible::Name:
            return own.isEmpty() ? withoutMnemonic(group()->title()) : own;
        case QAccessible::Value: {
            // A negative index means no item is chosen, and then the value is empty.
            const int i = group()->itemIndex();
            return i >= 0 ? withoutMnemonic(group()->button(i)->text()) : QString();
        }
        default:
            return own;
        }
    }

private:
    TRadioGroup* group() const { return static_cast<TRadioGroup*>(widget()); }
};

// The chosen entry is also the box's read-only text, so that tools reading text find it.
class AccessibleChoiceList : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleChoiceList(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    // Handing out the text interface lets text-reading tools get the chosen entry through the
    // methods below.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The drop-down list, and the edit field of an editable box.
    int childCount() const override { return combo()->isEditable() ? 2 : 1; }

    // Indices match childCount and indexOfChild: 0 is the view, and 1 is the line edit only when
    // the box is editable. Any other index yields nullptr.
    QAccessibleInterface* child(int index) const override {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        if (child->object() == combo()->view())
            return 0;
        if (combo()->isEditable() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }

    // The name comes from the accessible name or the buddy label (QAccessibleWidget), never
    // from the chosen entry, which is the value.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return chosen();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.expandable = true;
        // Expanded follows the popup view's visibility, which doAction also uses to decide whether
        // to open or close it.
        s.expanded = combo()->view()->isVisible();
        return s;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled())
            names << showMenuAction() << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        // Both actions toggle the popup: a visible view is hidden, a hidden one is shown. A
        // disabled box ignores them.
        if (action == showMenuAction() || action == pressAction()) {
            if (!widget()->isEnabled())
                return;
            if (combo()->view()->isVisible())
                combo()->hidePopup();
            else
                combo()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    // Offsets are a half-open range: for a chosen entry "Blue", text(1, 3) gives "lu".
    QString text(int start, int end) const override { return chosen().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(chosen().size()); }
    // The whole text is reported as one run with no attributes.
    QString attributes(int /*offset*/, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }
    // The text is read-only, so there is never a selection, the cursor stays at 0 and the setters
    // do nothing.
    void selection(int /*index*/, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int /*start*/, int /*end*/) override {}
    void removeSelection(int /*index*/) override {}
    void setSelection(int /*index*/, int /*start*/, int /*end*/) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int /*position*/) override {}
    QRect characterRect(int /*offset*/) const override { return {}; }
    int offsetAtPoint(const QPoint& /*point*/) const override { return -1; }
    void scrollToSubstring(int /*start*/, int /*end*/) override {}

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
    QString chosen() const {
        // An editable box reports what is typed in its line edit, which may match no list entry.
        return combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText();
    }
};

QAccessibleInterface* accessibleWidgetFactory(const QString& className, QObject* object) {
    // Objects that are not widgets are rejected before any static_cast.
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("TRadioGroup"))
        return new AccessibleYesNoGroup(static_cast<TRadioGroup*>(object));
    if (className == QLatin1String("QRadioButton")) {
        auto* button = static_cast<QRadioButton*>(object);
        // Radio buttons outside a TRadioGroup get nullptr, which leaves them to other factories or
        // to Qt's own interface.
        if (qobject_cast<TRadioGroup*>(button->parentWidget()))
            return new AccessibleYesNoItem(button);
        return nullptr;
    }
    if (className == QLatin1String("QComboBox"))
        return new AccessibleChoiceList(static_cast<QComboBox*>(object));
    return nullptr;
}

} // namespace

void installAccessibleWidgets() {
    // A repeat call returns early, so the factory is registered only once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(accessibleWidgetFactory);
}
