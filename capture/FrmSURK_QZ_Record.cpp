// The five record tabs and the binding between their controls and the current record.

#include "ChoiceBinding.h"
#include "RecordFields.h"
#include "Clock.h"
#include "DM_QZ3.h"
#include "ErrorApplication.h"
#include "FrmSURK_QZ.h"
#include "Prompts.h"
#include "SurkExport.h"
#include "TRadioGroup.h"
#include "VELKComponents.h"

#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A form inside a group box (or directly on a page): label and field per row, the fields at
// their own width, so that a short number does not stretch across the screen.
QFormLayout* makeForm(QWidget* parent) {
    // The layout is installed on the given parent when there is one; with a null parent, the
    // caller must add the returned form into another layout. FieldsStayAtSizeHint keeps the fixed
    // widths that makeControl sets.
    auto* form = new QFormLayout(parent);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(6);
    return form;
}

// The object name comes from the group key and the accessible name from the title. The Stammdaten
// box passes an empty title and sets its accessible name afterwards.
QGroupBox* makeGroup(QWidget* parent, const char* name, const QString& title) {
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setAccessibleName(title);
    return g;
}

// Width of an edit for n characters of the current font.
int widthForChars(const QWidget* w, int chars) {
    // Measures a run of '0' characters in the widget's font and adds a fixed 16 pixels. For
    // example, if a '0' advances 7 pixels, 10 characters give 70 + 16 = 86.
    const QFontMetrics fm = w->fontMetrics();
    return fm.horizontalAdvance(QString(chars, QLatin1Char('0'))) + 16;
}

// An edit for a text column that the export writes as one field of a line whose fields end
// with ";": a semicolon, or a control character pasted in, is refused like any other
// character the column cannot take.
class TExportFieldEdit final : public TVELKDBEdit {
public:
    using TVELKDBEdit::TVELKDBEdit;

protected:
    // Backspace (8) and escape (27) always pass to the base class. In a read-only edit the export
    // rule is not applied at all. A refused character is cleared to a null QChar, and the base
    // handler is not called.
    void InheritedKeyPress(QChar& ch) override {
        if (!isReadOnly() && ch != QChar(8) && ch != QChar(27) && SurkExport::breaksField(ch)) {
            prompts().beep();
            ch = QChar();
            return;
        }
        TVELKDBEdit::InheritedKeyPress(ch);
    }
    void InheritedKeyDown(int& key, Qt::KeyboardModifiers shift) override {
        // The synthetic event only asks Qt whether this key and these modifiers form the
        // platform's paste shortcut. The whole clipboard text is tested, so a single refused
        // character anywhere in it refuses the entire paste; the key is set to 0 and the base
        // handler is skipped.
        QKeyEvent probe(QEvent::KeyPress, key, shift);
        if (!isReadOnly() && probe.matches(QKeySequence::Paste) &&
            SurkExport::breaksField(QGuiApplication::clipboard()->text())) {
            prompts().beep();
            key = 0;
            return;
        }
        TVELKDBEdit::InheritedKeyDown(key, shift);
    }
    bool AcceptsPlatformEdit(const QString& newText) const override {
        // The complete text after an edit is tested. The edit passes only when the export rule
        // accepts it and the base class also accepts it.
        return !SurkExport::breaksField(newText) && TVELKDBEdit::AcceptsPlatformEdit(newText);
    }
};

} // namespace

// One control of the record tabs, made as its row of the field table says. Blanks around a
// patient or case number or a facility id are trimmed on leaving, so that a search finds
// them; names keep what was typed. Every mask with a kind switches trimming off anyway.
QWidget* TFormSURK_QZ3::makeControl(QWidget* parent, const RecordField& f) {
    QWidget* w = nullptr;
    switch (f.kind) {
    case FieldKind::Edit: {
        // Only Edit rows flagged ExportField get the edit that refuses field-breaking characters;
        // every other edit row gets the plain base class.
        auto* e = f.has(ExportField) ? new TExportFieldEdit(parent) : new TVELKDBEdit(parent);
        e->setObjectName(f.controlName());
        // Trimming is on unless the row carries AutoTrimOff.
        e->SetAutoTrim(!f.has(AutoTrimOff));
        // An empty mask string in the table leaves the edit's mask as it is.
        if (*f.mask)
            e->Maske().SetStr(QString::fromLatin1(f.mask));
        // Rows of the Stammdata table bind to the tsStammData cursor and all others to tsData. The
        // edit then shows and writes that column of the cursor's current record.
        e->setDataField(&m_dm->cursor(f.table == RecordTable::Stammdata ? tsStammData : tsData), f.columnName());
        // With displayChars at 0 or below, the edit's width is left to the layout.
        if (f.displayChars > 0)
            e->setFixedWidth(widthForChars(parent, f.displayChars));
        if (f.has(ReadOnly))
            e->SetReadOnly(true);
        // m_boundEdits holds every edit, in creation order; commitRecordInput checks them and
        // flushBoundEdits writes them.
        m_boundEdits.append(e);
        w = e;
        break;
    }
    case FieldKind::Combo: {
        // The box is not editable, so its value is always one of the entries that
        // FillChoiceControls loads. The AVB rows later replace the 12-character minimum.
        auto* c = new QComboBox(parent);
        c->setObjectName(f.controlName());
        c->setEditable(false);
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        c->setMinimumContentsLength(12);
        w = c;
        break;
    }
    case FieldKind::YesNo: {
        // Index 0 is "Nein" and index 1 is "Ja". applyColourRule and RG_AVB_vorhClick rely on
        // index 1 meaning yes.
        auto* g = new TRadioGroup(QString::fromUtf8(f.label), parent);
        g->setObjectName(f.controlName());
        g->addItem({0, QStringLiteral("Nein")});
        g->addItem({1, QStringLiteral("Ja")});
        // m_yesNo drives the signal connections in buildRecordTabs and the reset in
        // PrepareNewRecord.
        m_yesNo.append({g, f.columnName()});
        w = g;
        break;
    }
    }
    if (f.has(Disabled))
        w->setEnabled(false);
    // The key is the address of the table row. A lookup must therefore pass the row object from
    // recordFields() or recordField(), not a copy of it.
    m_controls.insert(&f, w);
    return w;
}

// The edits and combo boxes of a group, each in a row with its label, in the table's order.
void TFormSURK_QZ3::addFieldRows(QFormLayout* form, QWidget* box, const char* group) {
    // Rows match their group by C-string comparison, and yes/no rows are left to addYesNoGrid.
    // Because controls are created in table order, that order is also their default Tab order.
    for (const RecordField& f : recordFields()) {
        if (qstrcmp(f.group, group) != 0 || f.kind == FieldKind::YesNo)
            continue;
        QWidget* field = makeControl(box, f);
        // A computed row gets a two-label cell in the label column. The label's buddy is still the
        // field, so its mnemonic moves the focus there.
        if (f.has(Computed)) {
            // The label with the grey hint that the value is computed.
            auto* cell = new QWidget(box);
            auto* h = new QHBoxLayout(cell);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(0);
            auto* label = new QLabel(QString::fromUtf8(f.label), cell);
            label->setObjectName(QStringLiteral("Label_") + field->objectName());
            label->setBuddy(field);
            auto* hint = new QLabel(QStringLiteral("(wird berechnet)"), cell);
            hint->setObjectName(QStringLiteral("Label_") + field->objectName() + QStringLiteral("_Hinweis"));
            QPalette pal = hint->palette();
            pal.setColor(QPalette::WindowText, Qt::gray);
            hint->setPalette(pal);
            h->addWidget(label);
            h->addWidget(hint);
            field->setAccessibleName(f.accessibleName());
            form->addRow(cell, field);
            continue;
        }
        // setBuddy makes a mnemonic in the label text move the focus to the field.
        auto* label = new QLabel(QString::fromUtf8(f.label), box);
        label->setObjectName(QStringLiteral("Label_") + field->objectName());
        label->setBuddy(field);
        field->setAccessibleName(f.accessibleName());
        form->addRow(label, field);
    }
}

// The yes/no groups of a group box, two per row in the table's order.
void TFormSURK_QZ3::addYesNoGrid(QWidget* box, const char* group) {
    // The grid is installed on the widget itself, so that widget must not have a layout yet. This
    // is why the risk box hands addYesNoGrid a separate child widget.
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
        // The running count i fills the grid row by row. For example, the fifth group (i = 4) goes
        // to row 2, column 0.
        grid->addWidget(g, i / columns, i % columns, Qt::AlignLeft);
        ++i;
    }
    // Equal stretch makes the two columns share any extra width evenly.
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
}

void TFormSURK_QZ3::buildRecordTabs() {
    auto pageLayout = [](QWidget* page) {
        auto* h = new QHBoxLayout(page);
        h->setContentsMargins(8, 8, 8, 8);
        h->setSpacing(12);
        return h;
    };
    // A column with stretch 0 stays at its content width; one with stretch 1 takes the page's
    // extra width.
    auto column = [](QHBoxLayout* page, int stretch) {
        auto* v = new QVBoxLayout;
        v->setSpacing(8);
        page->addLayout(v, stretch);
        return v;
    };

    // Stammdaten
    {
        // The Stammdaten box has no title. The trailing stretch of 1 pushes all extra width to the
        // right of its column.
        QWidget* p = TabSh_Stammdaten;
        auto* h = pageLayout(p);
        auto* box = makeGroup(p, "GB_Stammdaten", QString());
        box->setAccessibleName(QStringLiteral("Stammdaten"));
        addFieldRows(makeForm(box), box, "GB_Stammdaten");
        auto* v = column(h, 0);
        v->addWidget(box);
        v->addStretch(1);
        h->addStretch(1);
    }

    // Daten (1)
    {
        QWidget* p = TabSh_Daten_01;
        auto* h = pageLayout(p);
        // The left column keeps its content width, and the right column takes all the extra width.
        auto* left = column(h, 0);
        auto* right = column(h, 1);

        auto* header = makeGroup(p, "GB_Header", QStringLiteral("Header-Informationen"));
        addFieldRows(makeForm(header), header, "GB_Header");
        left->addWidget(header);

        auto* general = makeGroup(p, "GB_Allgemein", QStringLiteral("Allgemeine Daten"));
        addFieldRows(makeForm(general), general, "GB_Allgemein");
        left->addWidget(general);
        left->addStretch(1);

        auto* risk = makeGroup(p, "GB_Risiko", QStringLiteral("Risikobewertung"));
        // The risk box stacks a form for its non-yes/no rows above a grid of its yes/no groups.
        // The controls are parented to the risk box, while the form only arranges them.
        auto* rv = new QVBoxLayout(risk);
        auto* asaRow = new QFormLayout;
        asaRow->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        rv->addLayout(asaRow);
        addFieldRows(asaRow, risk, "GB_Risiko");
        // The grid needs its own widget, because the risk box already carries the vertical layout
        // rv.
        auto* riskGroups = new QWidget(risk);
        rv->addWidget(riskGroups);
        addYesNoGrid(riskGroups, "GB_Risiko");
        right->addWidget(risk);

        auto* times = makeGroup(p, "GB_Zeiten", QStringLiteral("Zeiterfassung"));
        addFieldRows(makeForm(times), times, "GB_Zeiten");
        right->addWidget(times);
        right->addStretch(1);
    }

    // Daten (2)
    {
        QWidget* p = TabSh_Daten_02;
        auto* h = pageLayout(p);
        // Both columns get stretch 1, so they split the extra width evenly.
        auto* left = column(h, 1);
        auto* right = column(h, 1);

        auto* procedures = makeGroup(p, "GB_Verfahren", QStringLiteral("Anästhesieverfahren"));
        addYesNoGrid(procedures, "GB_Verfahren");
        left->addWidget(procedures);

        // Built before the right column, so that Tab reaches it right after the procedures.
        auto* operation = makeGroup(p, "GB_Operationsart", QStringLiteral("Operationsart"));
        addFieldRows(makeForm(operation), operation, "GB_Operationsart");
        left->addWidget(operation);

        for (const auto& [name, title] : {std::pair{"GB_Luftweg", "Luftweg"},
                                          std::pair{"GB_Atmung", "Atmung/Beatmung"},
                                          std::pair{"GB_Monitoring", "Erweitertes Monitoring"}}) {
            // The same string serves as the box's object name and as the table group key.
            auto* box = makeGroup(p, name, QString::fromUtf8(title));
            addYesNoGrid(box, name);
            right->addWidget(box);
        }

        left->addStretch(1);
        right->addStretch(1);
    }

    // Anästh.-Verlaufs-Beobachtung (AVB)
    {
        QWidget* p = TabSh_AVB;
        auto* v = new QVBoxLayout(p);
        v->setContentsMargins(8, 8, 8, 8);
        v->setSpacing(8);
        auto* top = new QHBoxLayout;
        // The row is looked up and dereferenced, so it must exist in the table. The cast holds
        // only because that row is of kind YesNo.
        RG_AVB_vorh = static_cast<TRadioGroup*>(makeControl(p, *recordField(u"RG_AVB_vorh")));
        RG_AVB_vorh->setMinimumWidth(widthForChars(p, 24));
        top->addWidget(RG_AVB_vorh);
        top->addStretch(1);
        v->addLayout(top);

        // One row per event: its three combo boxes, each with its label, and the event's
        // clear button (the first event has none).
        const int minChars[] = {38, 22, 20};
        // The three event boxes are named "GroupBox_AVB1" to "GroupBox_AVB3", and the rows of each
        // group are matched by that name. The index i into minChars counts combos in table order,
        // so each of these groups may hold at most three rows.
        for (int event = 1; event <= 3; ++event) {
            const QByteArray boxName = "GroupBox_AVB" + QByteArray::number(event);
            auto* box = makeGroup(p, boxName.constData(), QStringLiteral("AVB %1").arg(event));
            auto* row = new QHBoxLayout(box);
            row->setSpacing(8);
            int i = 0;
            for (const RecordField& f : recordFields()) {
                if (boxName != f.group)
                    continue;
                auto* label = new QLabel(QString::fromUtf8(f.label), box);
                // The cast requires every row of an AVB group to be a combo box.
                auto* combo = static_cast<QComboBox*>(makeControl(box, f));
                // Sizing by minimum contents length keeps each box's width independent of its
                // entries. Using minChars as the stretch factor divides extra width 38:22:20, so
                // the three event rows line up.
                combo->setMinimumContentsLength(minChars[i]);
                combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
                label->setObjectName(QStringLiteral("Label_") + combo->objectName());
                label->setBuddy(combo);
                combo->setAccessibleName(f.accessibleName());
                row->addWidget(label);
                row->addWidget(combo, minChars[i]);
                ++i;
            }
            // Events 2 and 3 get a clear button, stored in B_AVB2_Clear or B_AVB3_Clear and
            // connected at the end of buildRecordTabs.
            if (event > 1) {
                const QString caption = QStringLiteral("AVB%1 Löschen").arg(event);
                auto* clear = new QPushButton(caption, box);
                clear->setObjectName(QStringLiteral("B_AVB%1_Clear").arg(event));
                clear->setAccessibleName(caption);
                row->addWidget(clear);
                (event == 2 ? B_AVB2_Clear : B_AVB3_Clear) = clear;
            } else {
                // Keeps the three rows' combo boxes aligned.
                auto* spacer = new QWidget(box);
                // A temporary button with the same caption as the clear buttons is built only to
                // measure its size hint. It is destroyed at the end of the statement.
                spacer->setFixedWidth(QPushButton(QStringLiteral("AVB2 Löschen")).sizeHint().width());
                row->addWidget(spacer);
            }
            v->addWidget(box);
            (event == 1 ? GroupBox_AVB1 : event == 2 ? GroupBox_AVB2 : GroupBox_AVB3) = box;
        }
        v->addStretch(1);
        // The event boxes start hidden. They are shown by a "Ja" in RG_AVB_vorh or by
        // LoadRecordToControls.
        ShowAVBGroups(false);
    }

    // Entlassung
    {
        QWidget* p = TabSh_Entlassung;
        auto* h = pageLayout(p);
        // The two columns share extra width 3:2.
        auto* left = column(h, 3);
        auto* right = column(h, 2);

        auto* discharge = makeGroup(p, "GB_Entlassung", QStringLiteral("Entlassung"));
        auto* dv = new QHBoxLayout(discharge);
        dv->setSpacing(12);
        RG_AWR = static_cast<TRadioGroup*>(makeControl(discharge, *recordField(u"RG_AWR")));
        RG_AWR->setMinimumWidth(widthForChars(p, 20));
        dv->addWidget(RG_AWR);
        // The form starts without a parent, and dv takes it over through addLayout. The controls
        // themselves are parented to the discharge box.
        auto* vf = makeForm(nullptr);
        addFieldRows(vf, discharge, "GB_Entlassung");
        dv->addLayout(vf);
        dv->addStretch(1);
        left->addWidget(discharge);

        auto* quality = makeGroup(p, "GB_Qualitaet", QStringLiteral("Besondere Qualitätsmerkmale"));
        addYesNoGrid(quality, "GB_Qualitaet");
        left->addWidget(quality);
        left->addStretch(1);

        auto* technical = makeGroup(p, "GB_Technisch", QStringLiteral("Datensatz technische Felder"));
        addFieldRows(makeForm(technical), technical, "GB_Technisch");
        right->addWidget(technical);
        right->addStretch(1);
    }

    // A control is found through the table row of that name. QHash::value yields nullptr when no
    // control was made for the row.
    auto field = [this](const char* name) { return m_controls.value(recordField(name)); };
    // These lambdas cast without checking, so each name must belong to a row of the matching kind.
    auto edit = [&](const char* name) { return static_cast<TVELKDBEdit*>(field(name)); };
    auto combo = [&](const char* name) { return static_cast<QComboBox*>(field(name)); };
    // These members must be set before the connections below and before any other method in this
    // file uses them.
    DBEdit_Name = edit("DBEdit_Name");
    BEdit_Vorname = edit("BEdit_Vorname");
    DBEdit_GebDatum = edit("DBEdit_GebDatum");
    DBEdit_An_Datum1 = edit("DBEdit_An_Datum1");
    DBEdit_Alter1 = edit("DBEdit_Alter1");
    DBEdit_PatNummer = edit("DBEdit_PatNummer");
    DBEdit_FallNummer = edit("DBEdit_FallNummer");
    DBEdit_Einr_ID = edit("DBEdit_Einr_ID");
    DBEdit_Alter2 = edit("DBEdit_Alter2");
    DBEdit_An_Datum2 = edit("DBEdit_An_Datum2");
    DBEdit_AN_DAUER = edit("DBEdit_AN_DAUER");
    DBEdit_Schnitt_Naht = edit("DBEdit_Schnitt_Naht");
    DBEdit_PUEW_DAUER = edit("DBEdit_PUEW_DAUER");
    DBEdit_DatensatzNr = edit("DBEdit_DatensatzNr");
    DBEdit_ErfassSyst = edit("DBEdit_ErfassSyst");
    DBEdit_Version = edit("DBEdit_Version");
    CoB_Geschlecht1 = combo("CoB_Geschlecht1");
    CoB_Geschlecht2 = combo("CoB_Geschlecht2");
    CoB_VersStufe = combo("CoB_VersStufe");
    CoB_Fallart = combo("CoB_Fallart");
    CoB_Fachabteilung = combo("CoB_Fachabteilung");
    CoB_Dringlich = combo("CoB_Dringlich");
    CoB_ASA = combo("CoB_ASA");
    CoB_Tracer = combo("CoB_Tracer");
    CoB_AVB1_Art = combo("CoB_AVB1_Art");
    CoB_AVB1_SG = combo("CoB_AVB1_SG");
    CoB_AVB1_ZP = combo("CoB_AVB1_ZP");
    CoB_AVB2_Art = combo("CoB_AVB2_Art");
    CoB_AVB2_SG = combo("CoB_AVB2_SG");
    CoB_AVB2_ZP = combo("CoB_AVB2_ZP");
    CoB_AVB3_Art = combo("CoB_AVB3_Art");
    CoB_AVB3_SG = combo("CoB_AVB3_SG");
    CoB_AVB3_ZP = combo("CoB_AVB3_ZP");
    CoB_Verlegung = combo("CoB_Verlegung");
    RG_Herz = static_cast<TRadioGroup*>(field("RG_Herz"));

    // Reactions of the controls; every one runs guarded, so an error ends only that reaction.
    for (const YesNoField& f : std::as_const(m_yesNo)) {
        TRadioGroup* g = f.group;
        // RG_AVB_vorh gets its own handler, which also shows or hides the event boxes. Every other
        // yes/no group only gets the colour rule.
        if (g == RG_AVB_vorh)
            connect(g, &TRadioGroup::itemIndexChanged, this,
                    [this] { guarded([this] { RG_AVB_vorhClick(); }); });
        else
            connect(g, &TRadioGroup::itemIndexChanged, this,
                    [this, g] { guarded([this, g] { My_RG_Click(g); }); });
    }
    // Leaving the birth date recomputes the age. Leaving the first anaesthesia date also copies it
    // into the second date field.
    connect(DBEdit_GebDatum, &TVELKCostomEdit::exited, this,
            [this] { guarded([this] { DBEdit_GebDatumExit(); }); });
    connect(DBEdit_An_Datum1, &TVELKCostomEdit::exited, this,
            [this] { guarded([this] { DBEdit_An_Datum1Exit(); }); });
    // Nothing is connected for leaving the first sex box. The form receives its events as an event
    // filter instead, and commitRecordInput makes the copy when the box holds the focus.
    CoB_Geschlecht1->installEventFilter(this);
    connect(B_AVB2_Clear, &QPushButton::clicked, this, [this] { guarded([this] { B_AVB2_ClearClick(); }); });
    connect(B_AVB3_Clear, &QPushButton::clicked, this, [this] { guarded([this] { B_AVB3_ClearClick(); }); });
}

void TFormSURK_QZ3::FillChoiceControls(TCodeDecodeIniFile& ini, const QString& iniPath) {
    // The combo boxes first, each copy right after the box it copies, then the yes/no groups.
    auto fill = [&](const RecordField& f) {
        // The row's codeList names the ini section that supplies the entries.
        const QString section = QString::fromLatin1(f.codeList);
        QWidget* w = m_controls.value(&f);
        if (f.kind == FieldKind::Combo) {
            auto* combo = static_cast<QComboBox*>(w);
            FillComboFromCodeList(ini, iniPath, section, combo);
            // After filling, a box shows no selection until a record is loaded or prepared.
            combo->setCurrentIndex(-1);
        } else {
            FillRadioGroupFromCodeList(ini, iniPath, section, static_cast<TRadioGroup*>(w));
        }
    };
    // There are two passes, combo boxes first and then yes/no groups. In each pass, every row that
    // is not a copy is filled, followed by all the rows that name it in mirrorOf. A copy is
    // reached only through the row it names, so mirrorOf must name a row that is not itself a
    // copy.
    for (const FieldKind kind : {FieldKind::Combo, FieldKind::YesNo})
        for (const RecordField& f : recordFields()) {
            if (f.kind != kind || *f.mirrorOf)
                continue;
            fill(f);
            for (const RecordField& copy : recordFields())
                if (qstrcmp(copy.mirrorOf, f.control) == 0)
                    fill(copy);
        }
}

// ---------------------------------------------------------------------------------------
// Small operations on the choice controls.

void TFormSURK_QZ3::SetRadioIndex(TRadioGroup* group, int index) {
    // A negative index means no selection, and the text colour is then reset. A non-negative index
    // leaves the colour as it was.
    group->setItemIndex(index);
    if (index < 0)
        group->setTextColor({});
}

int TFormSURK_QZ3::RadioGroupCode(const TRadioGroup* group) const {
    // The :: prefix is required, because inside the class the unqualified name would find this
    // member and call itself.
    return ::RadioGroupCode(group);
}

int TFormSURK_QZ3::ComboCode(const QComboBox* combo) const {
    return ::ComboCode(combo);
}

int TFormSURK_QZ3::ComboIndexOfCode(const QComboBox* combo, int code) const {
    return ::ComboIndexOfCode(combo, code);
}

void TFormSURK_QZ3::applyColourRule(TRadioGroup* group) {
    // Index 1 ("Ja") turns the text red. Any other index, including -1, resets the colour.
    group->setTextColor(group->itemIndex() == 1 ? QColor(Qt::red) : QColor());
}

void TFormSURK_QZ3::My_RG_Click(TRadioGroup* sender) {
    applyColourRule(sender);
}

void TFormSURK_QZ3::RG_AVB_vorhClick() {
    applyColourRule(RG_AVB_vorh);
    // The event boxes are shown only for "Ja".
    ShowAVBGroups(RG_AVB_vorh->itemIndex() == 1);
}

void TFormSURK_QZ3::ShowAVBGroups(bool visible) {
    // Hiding the boxes does not clear them; StoreControlsToRecord clears them when events are not
    // marked as present.
    for (QGroupBox* g : {GroupBox_AVB1, GroupBox_AVB2, GroupBox_AVB3})
        g->setVisible(visible);
}

void TFormSURK_QZ3::clearCombos(std::initializer_list<QComboBox*> combos) {
    // Index -1 clears the selection. The record changes only when StoreControlsToRecord writes the
    // boxes.
    for (QComboBox* c : combos)
        c->setCurrentIndex(-1);
}

void TFormSURK_QZ3::B_AVB2_ClearClick() {
    // The first event has no clear button. Its boxes are cleared only on a new record, or on
    // storing while "AVB vorhanden" is not yes.
    clearCombos({CoB_AVB2_Art, CoB_AVB2_SG, CoB_AVB2_ZP});
}

void TFormSURK_QZ3::B_AVB3_ClearClick() {
    clearCombos({CoB_AVB3_Art, CoB_AVB3_SG, CoB_AVB3_ZP});
}

// ---------------------------------------------------------------------------------------
// Copied values and the age.

void TFormSURK_QZ3::CalcAge() {
    // AsDatum raises for a date that is no calendar date; the age then stays as it was.
    const double birth = DBEdit_GebDatum->AsDatum();
    const double anaesthesia = DBEdit_An_Datum1->AsDatum();
    // The two date values are taken as day counts, as the divisor 365.25 implies. For example,
    // 10000 days apart gives 10000 / 365.25 = 27.38, floored to 27. fabs makes the age positive
    // even when the dates are reversed.
    const int age = static_cast<int>(std::floor(std::fabs(anaesthesia - birth) / 365.25));
    const QString text = QString::number(age);
    // Both age fields always show the same number.
    DBEdit_Alter1->SetText(text);
    DBEdit_Alter2->SetText(text);
}

void TFormSURK_QZ3::DBEdit_GebDatumExit() {
    CalcAge();
}

void TFormSURK_QZ3::DBEdit_An_Datum1Exit() {
    // The date is copied before CalcAge, so the copy still happens when CalcAge raises for a date
    // that is not a calendar date.
    DBEdit_An_Datum2->SetText(DBEdit_An_Datum1->Text());
    CalcAge();
}

void TFormSURK_QZ3::CoB_Geschlecht1Exit() {
    // The index, not the code, is copied. Both boxes must therefore list the same entries in the
    // same order.
    CoB_Geschlecht2->setCurrentIndex(CoB_Geschlecht1->currentIndex());
}

bool TFormSURK_QZ3::commitRecordInput() {
    // Every field is checked, not only the one in focus: a click that reaches the window in
    // one pass of the event loop runs the command before a refused field has taken the focus
    // back, and a shortcut runs it before the field in focus has been left at all.
    const QList<TVELKCostomEdit*> fields(m_boundEdits.cbegin(), m_boundEdits.cend());
    // When any field refuses its input, the command stops here and the sex copy is not made.
    if (!TVELKCostomEdit::commitInputs(fields))
        return false;
    // A command started while the first sex box holds the focus runs before that box has been
    // left, so its copy is made here.
    if (focusWidget() == CoB_Geschlecht1)
        CoB_Geschlecht1Exit();
    return true;
}

void TFormSURK_QZ3::flushBoundEdits() {
    // Each edit writes its text into the current record of the cursor it was bound to in
    // makeControl.
    for (TVELKDBEdit* e : std::as_const(m_boundEdits))
        e->updateRecord();
}

// ---------------------------------------------------------------------------------------
// Record to controls and back.

void TFormSURK_QZ3::PrepareNewRecord() {
    // The care level is cleared here too; the site defaults below choose it again.
    for (const RecordField& f : recordFields())
        if (f.kind == FieldKind::Combo)
            static_cast<QComboBox*>(m_controls.value(&f))->setCurrentIndex(-1);

    // A configured site id is filled in and locked. Without one, the field is emptied only when it
    // holds text, and it is left editable.
    if (!Einr_ID.isEmpty()) {
        DBEdit_Einr_ID->SetText(Einr_ID);
        DBEdit_Einr_ID->setEnabled(false);
    } else {
        if (!DBEdit_Einr_ID->Text().isEmpty())
            DBEdit_Einr_ID->SetText(QString());
        DBEdit_Einr_ID->setEnabled(true);
    }
    // A configured care level above 0 is preselected by its code and locked. Otherwise the box
    // stays empty and editable.
    if (VersStufe > 0) {
        CoB_VersStufe->setCurrentIndex(ComboIndexOfCode(CoB_VersStufe, VersStufe));
        CoB_VersStufe->setEnabled(false);
    } else {
        CoB_VersStufe->setCurrentIndex(-1);
        CoB_VersStufe->setEnabled(true);
    }

    // Every yes/no group starts at "Nein" (index 0).
    for (const YesNoField& f : std::as_const(m_yesNo))
        SetRadioIndex(f.group, 0);
}

void TFormSURK_QZ3::LoadRecordToControls() {
    TDataModule_QZ3& dm = *m_dm;
    // A copy shows what the field it copies holds.
    for (const RecordField& f : recordFields()) {
        // Only combo boxes and yes/no groups are loaded here; the edits show their bound columns
        // by themselves.
        if (!f.isChoice())
            continue;
        // A copy reads the column and table of the row it names, so it shows the source's stored
        // value.
        const RecordField& source = *f.mirrorOf ? *recordField(f.mirrorOf) : f;
        const TTableSel table = source.table == RecordTable::Stammdata ? tsStammData : tsData;
        QWidget* w = m_controls.value(&f);
        if (f.kind == FieldKind::Combo)
            LoadComboBox(dm, static_cast<QComboBox*>(w), source.columnName(), QString(), table);
        else
            LoadRadioGroup(dm, static_cast<TRadioGroup*>(w), source.columnName(), QStringLiteral("0"), table);
    }
    // For the two-item group, an index above 0 means "Ja".
    ShowAVBGroups(RG_AVB_vorh->itemIndex() > 0);

    // Technical fields, refilled when found empty.
    const QString nr = dm.GetFieldText(QStringLiteral("DATENSATZNR"), tsData);
    // An empty record number is replaced by the entry id, and an empty capture system by
    // captureSystemText(). The version is always set to kDataSetVersion, whatever is stored.
    DBEdit_DatensatzNr->SetText(
        nr.isEmpty() ? QString::number(dm.GetFieldInt(QStringLiteral("EINTRAG_ID"), tsData)) : nr);
    const QString sys = dm.GetFieldText(QStringLiteral("ERFASSSYS"), tsData);
    DBEdit_ErfassSyst->SetText(sys.isEmpty() ? captureSystemText() : sys);
    DBEdit_Version->SetText(kDataSetVersion);
}

void TFormSURK_QZ3::ApplySiteDefaultsForChange() {
    // For an existing record, a stored site id is kept and an empty one receives the configured
    // id. The field is locked only when the stored id equals the configured one; for example, a
    // stored "A" with "B" configured stays "A" and editable.
    const QString stored = m_dm->GetFieldText(QStringLiteral("EINR_ID"), tsData);
    if (stored.isEmpty() && !Einr_ID.isEmpty())
        DBEdit_Einr_ID->SetText(Einr_ID);
    DBEdit_Einr_ID->setEnabled(stored != Einr_ID);

    // The care level follows the same rule. A stored level of 0 or below receives the configured
    // level, and the box is locked only when the stored and configured levels are equal.
    const int storedLevel = m_dm->GetFieldInt(QStringLiteral("VERSSTUFE"), tsData);
    if (storedLevel <= 0 && VersStufe > 0)
        CoB_VersStufe->setCurrentIndex(ComboIndexOfCode(CoB_VersStufe, VersStufe));
    CoB_VersStufe->setEnabled(storedLevel != VersStufe);
}

void TFormSURK_QZ3::StoreControlsToRecord() {
    TDataModule_QZ3& dm = *m_dm;
    // Adverse events count only while "AVB vorhanden" is yes.
    if (RG_AVB_vorh->itemIndex() != 1)
        clearCombos({CoB_AVB1_Art, CoB_AVB1_SG, CoB_AVB1_ZP, CoB_AVB2_Art, CoB_AVB2_SG, CoB_AVB2_ZP,
                     CoB_AVB3_Art, CoB_AVB3_SG, CoB_AVB3_ZP});
    // Every choice control is written to its own row's column and table, copies included.
    // LoadRecordToControls, by contrast, reads a copy from the column of the row it names.
    for (const RecordField& f : recordFields()) {
        if (!f.isChoice())
            continue;
        const TTableSel table = f.table == RecordTable::Stammdata ? tsStammData : tsData;
        QWidget* w = m_controls.value(&f);
        if (f.kind == FieldKind::Combo)
            StoreComboBox(dm, static_cast<QComboBox*>(w), f.columnName(), table);
        else
            StoreRadioGroup(dm, static_cast<TRadioGroup*>(w), f.columnName(), table);
    }
    // Every store stamps today's date into EING_DATUM of the Stammdata table, formatted with the
    // data module's settings.
    dm.SetFieldText(dm.FormatSettings.formatDate(appclock::today()), QStringLiteral("EING_DATUM"),
                    tsStammData);
}

// ---------------------------------------------------------------------------------------
// The values the plausibility check reads.

CheckInput TFormSURK_QZ3::ReadCheckInput() const {
    // Each row may supply accessors into this struct, and only the rows that do fill it.
    CheckInput in;
    for (const RecordField& f : recordFields()) {
        const QWidget* w = m_controls.value(&f);
        // Any row with checkCode that is not a combo box is read as a yes/no group. checkCode
        // therefore belongs only on those two kinds.
        if (f.checkCode)
            *f.checkCode(in) = f.kind == FieldKind::Combo ? ComboCode(static_cast<const QComboBox*>(w))
                                                          : RadioGroupCode(static_cast<const TRadioGroup*>(w));
        // The cast requires checkText to be set only on edit rows.
        if (f.checkText)
            *f.checkText(in) = static_cast<const TVELKDBEdit*>(w)->Text();
    }
    return in;
}
