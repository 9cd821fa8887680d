#pragma once

// One editor per kind of field of the record tabs, made from the field's row in the table:
// a masked edit, a choice list and a yes/no group. Each shows the value it is given and gives
// back what it holds; the form fills and reads the record through them alone.
//
// Whatever changes a field from outside the program (the user's keys and clicks, the wheel, a
// screen reader's actions and text) is refused while the field may not change: while no record
// is open, while a command is running (a box of it open), and while the field is disabled or
// hidden on its tab.

#include "CodeList.h"
#include "RecordFields.h"
#include "TCodeComboBox.h"
#include "TRadioGroup.h"
#include "VELKComponents.h"

#include <QList>
#include <QVariant>

class QWidget;

// What all editors of the form go by: whether a record is open and whether a command runs.
struct FormState {
    bool recordOpen = false;
    bool commandRunning = false;
    bool acceptsChanges() const { return recordOpen && !commandRunning; }
};

class FieldEditor {
public:
    virtual ~FieldEditor() = default;

    const RecordField& field() const { return m_field; }
    virtual QWidget* widget() = 0;

    // The field's value: the value given while the control was not changed since (also one it
    // cannot show, such as a code no entry of the list carries, and NULL apart from an empty
    // text), otherwise what the control holds: an edit's text, a choice's code (NULL for none).
    virtual QVariant value() const = 0;
    // Shows the value: the program's own change, taken whatever the state.
    virtual void setValue(const QVariant& value) = 0;
    // The entries of the field's code list; an edit has none.
    virtual void setEntries(const QList<TDB_Obj>& entries) { (void)entries; }

protected:
    FieldEditor(const RecordField& field, const FormState& state, const QWidget* page)
        : m_field(field), m_state(state), m_page(page) {}
    // Why the field takes no change from outside now; empty when it does.
    QString changeRefusal(const QWidget* control) const;

    const RecordField& m_field;
    const FormState& m_state;
    const QWidget* m_page;
};

// The masked edit of a field; a field of the export line refuses ";" however it comes in.
class RecordEdit final : public TVELKDBEdit, public FieldEditor {
    Q_OBJECT
public:
    RecordEdit(const RecordField& field, const FormState& state, QWidget* page, QWidget* parent);

    QWidget* widget() override { return this; }
    QVariant value() const override;
    void setValue(const QVariant& value) override;
    QString changeRefusal() const override;

protected:
    void InheritedKeyPress(QChar& ch) override;
    QString platformEditRefusal(const QString& newText) const override;
    QString outsideTextRefusal(const QString& text, QString& result) override;

private:
    QVariant m_given;
};

// The choice list of a field.
class RecordCombo final : public TCodeComboBox, public FieldEditor {
    Q_OBJECT
public:
    RecordCombo(const RecordField& field, const FormState& state, QWidget* page, QWidget* parent);

    QWidget* widget() override { return this; }
    QVariant value() const override;
    void setValue(const QVariant& value) override;
    void setEntries(const QList<TDB_Obj>& entries) override;

private:
    void changed(int index);

    QVariant m_given;
    bool m_untouched = true;
    bool m_setting = false;
    int m_shown = -1;
};

// The yes/no group of a field.
class RecordYesNo final : public TRadioGroup, public FieldEditor {
    Q_OBJECT
public:
    RecordYesNo(const RecordField& field, const FormState& state, QWidget* page, QWidget* parent);

    QWidget* widget() override { return this; }
    QVariant value() const override;
    void setValue(const QVariant& value) override;
    void setEntries(const QList<TDB_Obj>& entries) override;

private:
    void changed(int index);

    QVariant m_given;
    bool m_untouched = true;
    bool m_setting = false;
    int m_shown = -1;
};

// The editor of a field, as its kind asks: named, labelled for screen readers, disabled and
// read-only as the table says. page: the record tab that holds it.
FieldEditor* makeFieldEditor(const RecordField& field, const FormState& state, QWidget* page,
                             QWidget* parent);
