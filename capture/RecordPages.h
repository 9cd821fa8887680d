#pragma once

#include "FieldEditors.h"
#include "RecordFields.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class AvbPage;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class TRadioGroup;

// One record tab. Its fields' editors are made from the field table and are its own; the
// layout of the page is its subclass's code. The form reaches a field's editor through
// RecordPages::editor. The editors lie on a body inside a scroll area filling the tab: a
// screen too small for the page scrolls it instead of growing the window, and the control
// that gets the focus is scrolled into view, however it gets it.
class RecordPage : public QWidget {
    Q_OBJECT
public:
    RecordPage(const char* objectName, const FormState& state, QWidget* parent);

    const QString& caption() const { return m_caption; }
    // The editor of the field; null when the field is on another page.
    FieldEditor* editor(const RecordField& field) const { return m_editors.value(&field); }
    const QList<RecordEdit*>& edits() const { return m_edits; }
    // The scroll area and the body that holds the page's editors.
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* body() const { return m_body; }

public Q_SLOTS:
    // Selection change of a yes/no group: its text is red while "Ja" is chosen.
    void My_RG_Click(TRadioGroup* sender);

protected:
    // The editor of one row of the field table (named, labelled for screen readers, disabled
    // or read-only as the table says) as wide as the table says; its control.
    QWidget* makeControl(QWidget* parent, const RecordField& field);
    // The edits and combo boxes of a group, each in a row with its label, in table order.
    void addFieldRows(QFormLayout* form, QWidget* box, const char* group);
    // The yes/no groups of a group, two per row in table order.
    void addYesNoGrid(QWidget* box, const char* group);

    static QGroupBox* makeGroup(QWidget* parent, const char* name, const QString& title);
    static QFormLayout* makeForm(QWidget* parent);
    static int widthForChars(const QWidget* w, int chars);
    QHBoxLayout* pageLayout();
    static QVBoxLayout* column(QHBoxLayout* page, int stretch);

private:
    void scrollToFocus(QWidget* focus);

    QString m_caption;
    const FormState& m_state;
    QHash<const RecordField*, FieldEditor*> m_editors;
    QList<RecordEdit*> m_edits;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_body = nullptr;
};

// The five record tabs ("Stammdaten", "Daten (1)", "Daten (2)",
// "Anästh.-Verlaufs-Beobachtung (AVB)", "Entlassung"), in the order of the window.
class RecordPages {
public:
    // Builds the pages as children of parent; the caller puts them into the tab control.
    explicit RecordPages(QWidget* parent);

    // Whether the fields take changes now; the form sets it.
    FormState& state() { return m_state; }
    const QList<RecordPage*>& pages() const { return m_pages; }
    // The editor of a field, whichever page holds it.
    FieldEditor& editor(const RecordField& field) const;
    // By object name, for the special rules that name their fields; SurkError when the field
    // table has no such field.
    FieldEditor& editor(const char* name) const { return editor(requiredField(name)); }
    // The masked edits of every page, in the order of the window.
    QList<TVELKCostomEdit*> edits() const;

    // The three groups "AVB 1" to "AVB 3" shown or hidden.
    void ShowAVBGroups(bool visible);

private:
    static const RecordField& requiredField(const char* name);

    FormState m_state;
    QList<RecordPage*> m_pages;
    AvbPage* m_avb = nullptr;
};
