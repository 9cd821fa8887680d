/*
 * Builds the five record tabs of the capture window from the field table. RecordPage gives each
 * tab a scroll area with a body, and makeControl creates each field's editor and registers it by
 * the address of its table row. Each subclass lays out its group boxes and fills them with
 * addFieldRows and addYesNoGrid, which select fields by group name. RecordPages creates the pages
 * in window order, shares one FormState with all of them by reference, and finds a field's editor
 * by asking each page in turn. Because the pages keep only a reference to that FormState, the
 * RecordPages object must outlive them.
 */
#include "RecordPages.h"

#include "RecordRules.h"
#include "SurkError.h"
#include "TCodeComboBox.h"
#include "TRadioGroup.h"
#include "VELKComponents.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Index 1 turns the text red. Any other index, including -1 when nothing is chosen, passes a
// default-constructed QColor.
void applyColourRule(TRadioGroup* group) {
    group->setTextColor(group->itemIndex() == 1 ? QColor(Qt::red) : QColor());
}

} // namespace

// ---------------------------------------------------------------------------------------
// RecordPage

RecordPage::RecordPage(const char* objectName, const FormState& state, QWidget* parent)
    : QWidget(parent), m_caption(recordPageCaption(objectName)), m_state(state) {
    setObjectName(QString::fromLatin1(objectName));
    setAccessibleName(m_caption);
    // With zero margins, the scroll area fills the whole tab.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("_Scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget makes the body follow the viewport, so the page scrolls only when its
    // minimum size exceeds the visible area.
    m_scroll->setWidgetResizable(true);
    // Tab runs through the fields; the scroll area follows the focus.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The body is created without a parent; setWidget reparents it into the scroll area.
    m_body = new QWidget;
    m_body->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("_Body"));
    m_scroll->setWidget(m_body);
    outer->addWidget(m_scroll);
    // This fires for every focus change in the application, and scrollToFocus filters out the ones
    // that don't concern this page. Because `this` is the context object, the connection ends when
    // the page is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { scrollToFocus(now); });
}

void RecordPage::scrollToFocus(QWidget* focus) {
    // The focus is null when the application loses focus, and widgets on other pages are ignored.
    // The 8-pixel margins keep the control away from the viewport edge.
    if (focus && m_body->isAncestorOf(focus))
        m_scroll->ensureWidgetVisible(focus, 8, 8);
}

// Called on every itemIndexChanged of a yes/no group, whether the program or the user changed it.
void RecordPage::My_RG_Click(TRadioGroup* sender) {
    applyColourRule(sender);
}

// Blanks around a patient or case number or a facility id are trimmed on leaving, so that a
// search finds them (the table's AutoTrim); names keep what was typed. Every mask with a kind
// switches trimming off anyway.
QWidget* RecordPage::makeControl(QWidget* parent, const RecordField& f) {
    // The editor is stored in m_editors below, and its widget is what gets placed in the layouts.
    FieldEditor* editor = makeFieldEditor(f, m_state, this, parent);
    QWidget* w = editor->widget();
    if (auto* edit = qobject_cast<RecordEdit*>(w)) {
        // A displayChars of zero or less leaves the edit at its default width.
        if (f.displayChars > 0)
            edit->setFixedWidth(widthForChars(parent, f.displayChars));
        // Edits are collected in creation order, which follows the page's layout order.
        m_edits.append(edit);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        combo->setMinimumContentsLength(12);
    } else if (auto* group = qobject_cast<TRadioGroup*>(w)) {
        // Program and user changes alike.
        connect(group, &TRadioGroup::itemIndexChanged, this, [this, group] { My_RG_Click(group); });
    }
    // The key is the address of the table row, so RecordPages::editor finds the editor only when
    // given that same row object, not a copy.
    m_editors.insert(&f, editor);
    return w;
}

void RecordPage::addFieldRows(QFormLayout* form, QWidget* box, const char* group) {
    for (const RecordField& f : recordFields()) {
        // Yes/no fields are left to addYesNoGrid, so one group can hold both kinds without a field
        // being made twice.
        if (qstrcmp(f.group, group) != 0 || f.kind == FieldKind::YesNo)
            continue;
        QWidget* field = makeControl(box, f);
        // A computed value's label carries the grey hint that the program computes it.
        QWidget* cell = nullptr;
        // For a computed field, the label and its hint share a cell widget that stands in the
        // label column.
        if (f.has(Computed)) {
            cell = new QWidget(box);
            auto* h = new QHBoxLayout(cell);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(0);
        }
        auto* label = new QLabel(QString::fromUtf8(f.label), cell ? cell : box);
        // The label's object name is "Label_" plus the control's name, for example
        // "Label_E_Fallnr" for "E_Fallnr".
        label->setObjectName(QStringLiteral("Label_") + field->objectName());
        // The buddy lets the label's mnemonic move the focus to the field.
        label->setBuddy(field);
        if (!cell) {
            form->addRow(label, field);
            continue;
        }
        auto* hint = new QLabel(QStringLiteral("(wird berechnet)"), cell);
        hint->setObjectName(label->objectName() + QStringLiteral("_Hinweis"));
        // Only this hint's palette is changed, so the field label keeps its normal colour.
        QPalette pal = hint->palette();
        pal.setColor(QPalette::WindowText, Qt::gray);
        hint->setPalette(pal);
        cell->layout()->addWidget(label);
        cell->layout()->addWidget(hint);
        form->addRow(cell, field);
    }
}

// The grid becomes box's layout, so box must not have one yet; Daten1Page therefore gives the grid
// its own widget.
void RecordPage::addYesNoGrid(QWidget* box, const char* group) {
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    const int columns = 2;
    int i = 0;
    for (const RecordField& f : recordFields()) {
        if (qstrcmp(f.group, group) != 0 || f.kind != FieldKind::YesNo)
            continue;
        QWidget* g = makeControl(box, f);
        // "Nein" and "Ja" stay close together on wide screens.
        g->setFixedWidth(widthForChars(box, 28));
        // With two columns, i = 0..4 lands at (0,0), (0,1), (1,0), (1,1) and (2,0).
        grid->addWidget(g, i / columns, i % columns, Qt::AlignLeft);
        ++i;
    }
    // Equal stretch makes both columns share the extra width evenly.
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
}

QGroupBox* RecordPage::makeGroup(QWidget* parent, const char* name, const QString& title) {
    auto* g = new QGroupBox(title, parent);
    // The name serves both as the object name and, at every call site, as the field table's group
    // key.
    g->setObjectName(QString::fromLatin1(name));
    g->setAccessibleName(title);
    return g;
}

// A form inside a group box (or directly on a page): label and field per row, the fields at
// their own width, so that a short number does not stretch across the screen.
QFormLayout* RecordPage::makeForm(QWidget* parent) {
    // Passing a null parent yields a layout that the caller must add to another layout, as
    // EntlassungPage does.
    auto* form = new QFormLayout(parent);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(6);
    return form;
}

// Width of an edit for n characters of the current font.
int RecordPage::widthForChars(const QWidget* w, int chars) {
    const QFontMetrics fm = w->fontMetrics();
    // The width of chars zeros in the widget's font plus 16 pixels. For example, with a 7-pixel
    // zero, 10 chars give 86.
    return fm.horizontalAdvance(QString(chars, QLatin1Char('0'))) + 16;
}

QHBoxLayout* RecordPage::pageLayout() {
    // Installed on the body, which can hold only one layout, so a page calls this at most once.
    auto* h = new QHBoxLayout(body());
    h->setContentsMargins(8, 8, 8, 8);
    h->setSpacing(12);
    return h;
}

QVBoxLayout* RecordPage::column(QHBoxLayout* page, int stretch) {
    // The column has no parent; addLayout gives it to page. Stretch 0 keeps a column at its size
    // hint, while nonzero stretches share the extra width in proportion.
    auto* v = new QVBoxLayout;
    v->setSpacing(8);
    page->addLayout(v, stretch);
    return v;
}

// ---------------------------------------------------------------------------------------
// The five pages. Each lays out its groups; the groups take their fields from the table.

namespace {

// A single untitled group in one column held to its natural width; the trailing stretch takes the
// rest of the row.
class StammdatenPage final : public RecordPage {
public:
    StammdatenPage(const FormState& state, QWidget* parent) : RecordPage("TabSh_Stammdaten", state, parent) {
        auto* h = pageLayout();
        auto* box = makeGroup(body(), "GB_Stammdaten", QString());
        // The title is empty, so the accessible name is set separately to give screen readers a
        // name.
        box->setAccessibleName(QStringLiteral("Stammdaten"));
        addFieldRows(makeForm(box), box, "GB_Stammdaten");
        auto* v = column(h, 0);
        v->addWidget(box);
        v->addStretch(1);
        h->addStretch(1);
    }
};

// The left column stays at its natural width (stretch 0), and the right column (stretch 1) takes
// the extra width.
class Daten1Page final : public RecordPage {
public:
    Daten1Page(const FormState& state, QWidget* parent) : RecordPage("TabSh_Daten_01", state, parent) {
        auto* h = pageLayout();
        auto* left = column(h, 0);
        auto* right = column(h, 1);

        auto* header = makeGroup(body(), "GB_Header", QStringLiteral("Header-Informationen"));
        addFieldRows(makeForm(header), header, "GB_Header");
        left->addWidget(header);

        auto* general = makeGroup(body(), "GB_Allgemein", QStringLiteral("Allgemeine Daten"));
        addFieldRows(makeForm(general), general, "GB_Allgemein");
        left->addWidget(general);
        left->addStretch(1);

        // ASA above the yes/no groups of the risk factors.
        auto* risk = makeGroup(body(), "GB_Risiko", QStringLiteral("Risikobewertung"));
        // The risk box stacks a form above a separate widget, because addYesNoGrid installs its
        // own grid on the widget it is given.
        auto* rv = new QVBoxLayout(risk);
        auto* asaRow = new QFormLayout;
        asaRow->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        rv->addLayout(asaRow);
        addFieldRows(asaRow, risk, "GB_Risiko");
        auto* riskGroups = new QWidget(risk);
        rv->addWidget(riskGroups);
        addYesNoGrid(riskGroups, "GB_Risiko");
        right->addWidget(risk);

        auto* times = makeGroup(body(), "GB_Zeiten", QStringLiteral("Zeiterfassung"));
        addFieldRows(makeForm(times), times, "GB_Zeiten");
        right->addWidget(times);
        right->addStretch(1);
    }
};

// Both columns have stretch 1 and share the width equally. The order in which groups are built
// follows the intended Tab order.
class Daten2Page final : public RecordPage {
public:
    Daten2Page(const FormState& state, QWidget* parent) : RecordPage("TabSh_Daten_02", state, parent) {
        auto* h = pageLayout();
        auto* left = column(h, 1);
        auto* right = column(h, 1);

        auto* procedures = makeGroup(body(), "GB_Verfahren", QStringLiteral("Anästhesieverfahren"));
        addYesNoGrid(procedures, "GB_Verfahren");
        left->addWidget(procedures);

        // Built before the right column, so that Tab reaches it right after the procedures.
        auto* operation = makeGroup(body(), "GB_Operationsart", QStringLiteral("Operationsart"));
        addFieldRows(makeForm(operation), operation, "GB_Operationsart");
        left->addWidget(operation);

        // Each name is both the box's object name and the group key for its yes/no fields. Only
        // yes/no fields of these three groups get controls here.
        for (const auto& [name, title] :
             {std::pair{"GB_Luftweg", "Luftweg"}, std::pair{"GB_Atmung", "Atmung/Beatmung"},
              std::pair{"GB_Monitoring", "Erweitertes Monitoring"}}) {
            auto* box = makeGroup(body(), name, QString::fromUtf8(title));
            addYesNoGrid(box, name);
            right->addWidget(box);
        }

        left->addStretch(1);
        right->addStretch(1);
    }
};

// Stretches 3 and 2 divide the extra width between the columns in the ratio 3:2.
class EntlassungPage final : public RecordPage {
public:
    EntlassungPage(const FormState& state, QWidget* parent) : RecordPage("TabSh_Entlassung", state, parent) {
        auto* h = pageLayout();
        auto* left = column(h, 3);
        auto* right = column(h, 2);

        // The recovery room's yes/no group beside the form of the transfer.
        auto* discharge = makeGroup(body(), "GB_Entlassung", QStringLiteral("Entlassung"));
        auto* dv = new QHBoxLayout(discharge);
        dv->setSpacing(12);
        // The yes/no fields of the discharge group come first in the row; addFieldRows below skips
        // them.
        for (const RecordField& f : recordFields())
            if (qstrcmp(f.group, "GB_Entlassung") == 0 && f.kind == FieldKind::YesNo) {
                QWidget* g = makeControl(discharge, f);
                g->setMinimumWidth(widthForChars(this, 20));
                dv->addWidget(g);
            }
        // The form has no parent and joins the row through addLayout; its labels and fields get
        // discharge as their parent.
        auto* vf = makeForm(nullptr);
        addFieldRows(vf, discharge, "GB_Entlassung");
        dv->addLayout(vf);
        dv->addStretch(1);
        left->addWidget(discharge);

        auto* quality = makeGroup(body(), "GB_Qualitaet", QStringLiteral("Besondere Qualitätsmerkmale"));
        addYesNoGrid(quality, "GB_Qualitaet");
        left->addWidget(quality);
        left->addStretch(1);

        auto* technical = makeGroup(body(), "GB_Technisch", QStringLiteral("Datensatz technische Felder"));
        addFieldRows(makeForm(technical), technical, "GB_Technisch");
        right->addWidget(technical);
        right->addStretch(1);
    }
};

} // namespace

// "AVB vorhanden" above the three adverse events; the events are shown only while it is yes.
class AvbPage final : public RecordPage {
    Q_OBJECT
public:
    // The top row takes the AVB page's fields that have no group. m_present ends up as the last
    // such field, and the cast expects it to be a yes/no group.
    AvbPage(const FormState& state, QWidget* parent) : RecordPage("TabSh_AVB", state, parent) {
        auto* v = new QVBoxLayout(body());
        v->setContentsMargins(8, 8, 8, 8);
        v->setSpacing(8);
        auto* top = new QHBoxLayout;
        for (const RecordField& f : recordFields())
            if (qstrcmp(f.page, "TabSh_AVB") == 0 && !*f.group) {
                auto* g = qobject_cast<TRadioGroup*>(makeControl(body(), f));
                g->setMinimumWidth(widthForChars(this, 24));
                top->addWidget(g);
                m_present = g;
            }
        top->addStretch(1);
        v->addLayout(top);
        // Its colour as for every yes/no group, and the events shown or hidden with it.
        connect(m_present, &TRadioGroup::itemIndexChanged, this, &AvbPage::RG_AVB_vorhClick);

        // One row per event: its three combo boxes, each with its label, and the event's
        // clear button (the first event has none).
        const int minChars[] = {38, 22, 20};
        for (int event = 1; event <= 3; ++event) {
            // Builds "GroupBox_AVB1" to "GroupBox_AVB3", the group names of the events' fields in
            // the table.
            const QByteArray boxName = "GroupBox_AVB" + QByteArray::number(event);
            QGroupBox* box = makeGroup(body(), boxName.constData(), QStringLiteral("AVB %1").arg(event));
            auto* row = new QHBoxLayout(box);
            row->setSpacing(8);
            int i = 0;
            for (const RecordField& f : recordFields()) {
                if (boxName != f.group)
                    continue;
                auto* label = new QLabel(QString::fromUtf8(f.label), box);
                auto* combo = qobject_cast<QComboBox*>(makeControl(box, f));
                // Minimum widths in characters: the first combo gets 38, the second 22, the third
                // and any later one 20.
                const int chars = minChars[std::min(i, 2)];
                combo->setMinimumContentsLength(chars);
                combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
                label->setObjectName(QStringLiteral("Label_") + combo->objectName());
                label->setBuddy(combo);
                row->addWidget(label);
                // The stretch equals the minimum width, so extra width is shared 38:22:20.
                row->addWidget(combo, chars);
                m_events[event - 1].append(combo);
                ++i;
            }
            // Event 2's button clears m_events[1] and event 3's clears m_events[2].
            if (event > 1) {
                const QString caption = QStringLiteral("AVB%1 Löschen").arg(event);
                auto* clear = new QPushButton(caption, box);
                clear->setObjectName(QStringLiteral("B_AVB%1_Clear").arg(event));
                clear->setAccessibleName(caption);
                row->addWidget(clear);
                connect(clear, &QPushButton::clicked, this,
                        event == 2 ? &AvbPage::B_AVB2_ClearClick : &AvbPage::B_AVB3_ClearClick);
            } else {
                // Keeps the three rows' combo boxes aligned.
                auto* spacer = new QWidget(box);
                // A temporary button with the same caption as event 2's measures the width the
                // missing button would take.
                spacer->setFixedWidth(QPushButton(QStringLiteral("AVB2 Löschen")).sizeHint().width());
                row->addWidget(spacer);
            }
            v->addWidget(box);
            m_boxes[event - 1] = box;
        }
        v->addStretch(1);
        // The events start hidden whatever m_present shows, until its index changes.
        ShowAVBGroups(false);
    }

    void ShowAVBGroups(bool visible) {
        for (QGroupBox* g : m_boxes)
            g->setVisible(visible);
    }

public Q_SLOTS:
    // Index 1 both shows the events here and, through My_RG_Click, turns the group's text red.
    void RG_AVB_vorhClick() { ShowAVBGroups(m_present->itemIndex() == 1); }
    // Hiding the events keeps their choices; storing without "AVB vorhanden" drops them.
    void B_AVB2_ClearClick() { clearEvent(1); }
    void B_AVB3_ClearClick() { clearEvent(2); }

private:
    void clearEvent(int index) {
        // Index -1 leaves the combo box with no entry chosen.
        for (QComboBox* c : std::as_const(m_events[index]))
            c->setCurrentIndex(-1);
    }

    TRadioGroup* m_present = nullptr;
    // Filled by the constructor in event order, and ShowAVBGroups dereferences all three.
    QGroupBox* m_boxes[3] = {nullptr, nullptr, nullptr};
    // The combo boxes of each event in table order; clearEvent indexes this array from 0.
    QList<QComboBox*> m_events[3];
};

// ---------------------------------------------------------------------------------------
// RecordPages

RecordPages::RecordPages(QWidget* parent) {
    // In the order of the window, which is also the order of Tab.
    m_pages.append(new StammdatenPage(m_state, parent));
    // Each page keeps a reference to m_state, so the form's later changes to state() reach every
    // page.
    m_pages.append(new Daten1Page(m_state, parent));
    m_pages.append(new Daten2Page(m_state, parent));
    // m_avb is kept to forward ShowAVBGroups.
    m_avb = new AvbPage(m_state, parent);
    m_pages.append(m_avb);
    m_pages.append(new EntlassungPage(m_state, parent));
}

// Pages are asked in window order, and the first one holding an editor for this row wins. If no
// page has one, SurkError names the control.
FieldEditor& RecordPages::editor(const RecordField& field) const {
    for (const RecordPage* p : m_pages)
        if (FieldEditor* e = p->editor(field))
            return *e;
    throw SurkError(QStringLiteral("Das Feld %1 hat kein Steuerelement.").arg(field.controlName()));
}

// Each RecordEdit is appended as its TVELKCostomEdit base, page by page, in each page's creation
// order.
QList<TVELKCostomEdit*> RecordPages::edits() const {
    QList<TVELKCostomEdit*> all;
    for (const RecordPage* p : m_pages)
        for (RecordEdit* e : p->edits())
            all << e;
    return all;
}

const RecordField& RecordPages::requiredField(const char* name) {
    // recordField returns null for a name that is not in the table, which is turned into SurkError
    // here.
    const RecordField* f = recordField(name);
    if (!f)
        throw SurkError(
            QStringLiteral("Das Feld %1 fehlt in der Feldtabelle.").arg(QString::fromLatin1(name)));
    return *f;
}

void RecordPages::ShowAVBGroups(bool visible) {
    m_avb->ShowAVBGroups(visible);
}

#include "RecordPages.moc"
