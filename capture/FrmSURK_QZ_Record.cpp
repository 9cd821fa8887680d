// The five record tabs and the binding between their controls and the current record.

#include "ChoiceBinding.h"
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

const QString kDateMask = QStringLiteral("D 10;TT.MM.JJJJ");
const QString kAgeMask = QStringLiteral("I 00;(>0;<130)");

QString stripMnemonic(QString caption) {
    caption.remove(QLatin1Char('&'));
    return caption.trimmed();
}

// A form inside a group box (or directly on a page): label and field per row, the fields at
// their own width, so that a short number does not stretch across the screen.
QFormLayout* makeForm(QWidget* parent) {
    auto* form = new QFormLayout(parent);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(6);
    return form;
}

QGroupBox* makeGroup(QWidget* parent, const char* name, const QString& title) {
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setAccessibleName(title);
    return g;
}

// Width of an edit for n characters of the current font.
int widthForChars(const QWidget* w, int chars) {
    const QFontMetrics fm = w->fontMetrics();
    return fm.horizontalAdvance(QString(chars, QLatin1Char('0'))) + 16;
}

// An edit for a text column that the export writes as one field of a line whose fields end
// with ";": a semicolon, or a control character pasted in, is refused like any other
// character the column cannot take.
class TExportFieldEdit final : public TVELKDBEdit {
public:
    using TVELKDBEdit::TVELKDBEdit;

    static bool isFor(const QString& column) {
        return column == u"EINR_ID" || column == u"DATENSATZNR" || column == u"ERFASSSYS";
    }

protected:
    void InheritedKeyPress(QChar& ch) override {
        if (!isReadOnly() && ch != QChar(8) && ch != QChar(27) && SurkExport::breaksField(ch)) {
            prompts().beep();
            ch = QChar();
            return;
        }
        TVELKDBEdit::InheritedKeyPress(ch);
    }
    void InheritedKeyDown(int& key, Qt::KeyboardModifiers shift) override {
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
        return !SurkExport::breaksField(newText) && TVELKDBEdit::AcceptsPlatformEdit(newText);
    }
};

} // namespace

enum class Trim { Off, On };

// Builds one masked edit bound to a column of the record. Blanks around a patient or case
// number or a facility id are trimmed on leaving, so that a search finds them; names keep
// what was typed. Every mask with a kind switches trimming off anyway.
static TVELKDBEdit* makeEdit(QWidget* parent, const char* name, TableCursor* cursor, const QString& column,
                             const QString& mask, int maxChars, Trim trim = Trim::Off) {
    auto* e = TExportFieldEdit::isFor(column) ? new TExportFieldEdit(parent) : new TVELKDBEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->SetAutoTrim(trim == Trim::On);
    if (!mask.isEmpty())
        e->Maske().SetStr(mask);
    if (maxChars > 0)
        e->setMaxLength(maxChars);
    e->setDataField(cursor, column);
    return e;
}

void TFormSURK_QZ3::buildRecordTabs() {
    TableCursor* stamm = &m_dm->IBTab_StammData();
    TableCursor* data = &m_dm->IBTab_SURK_QZ3_DATA();

    auto addRow = [](QFormLayout* form, QWidget* parent, const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, parent);
        label->setObjectName(QStringLiteral("Label_") + field->objectName());
        label->setBuddy(field);
        field->setAccessibleName(stripMnemonic(caption));
        form->addRow(label, field);
        return label;
    };
    // "Alter in Jahren " with the grey hint that the value is computed.
    auto addAgeRow = [](QFormLayout* form, QWidget* parent, QWidget* field) {
        auto* cell = new QWidget(parent);
        auto* h = new QHBoxLayout(cell);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        auto* label = new QLabel(QStringLiteral("Alter in Jahren "), cell);
        label->setObjectName(QStringLiteral("Label_") + field->objectName());
        label->setBuddy(field);
        auto* hint = new QLabel(QStringLiteral("(wird berechnet)"), cell);
        hint->setObjectName(QStringLiteral("Label_") + field->objectName() + QStringLiteral("_Hinweis"));
        QPalette pal = hint->palette();
        pal.setColor(QPalette::WindowText, Qt::gray);
        hint->setPalette(pal);
        h->addWidget(label);
        h->addWidget(hint);
        field->setAccessibleName(QStringLiteral("Alter in Jahren"));
        form->addRow(cell, field);
    };
    auto makeCombo = [](QWidget* parent, const char* name) {
        auto* c = new QComboBox(parent);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(false);
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        c->setMinimumContentsLength(12);
        return c;
    };
    auto makeYesNo = [this](QWidget* parent, const char* name, const QString& caption, const char* column) {
        auto* g = new TRadioGroup(caption, parent);
        g->setObjectName(QString::fromLatin1(name));
        g->addItem({0, QStringLiteral("Nein")});
        g->addItem({1, QStringLiteral("Ja")});
        m_yesNo.append({g, QString::fromLatin1(column)});
        return g;
    };
    // Yes/no groups of a group box, two per row in the order given.
    auto yesNoGrid = [&](QWidget* box,
                         std::initializer_list<std::tuple<const char*, const char*, const char*>> items,
                         int columns = 2) {
        auto* grid = new QGridLayout(box);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(4);
        int i = 0;
        for (const auto& [name, caption, column] : items) {
            TRadioGroup* g = makeYesNo(box, name, QString::fromUtf8(caption), column);
            // "Nein" and "Ja" stay close together on wide screens.
            g->setFixedWidth(widthForChars(box, 28));
            grid->addWidget(g, i / columns, i % columns, Qt::AlignLeft);
            ++i;
        }
        for (int c = 0; c < columns; ++c)
            grid->setColumnStretch(c, 1);
        return grid;
    };
    auto pageLayout = [](QWidget* page) {
        auto* h = new QHBoxLayout(page);
        h->setContentsMargins(8, 8, 8, 8);
        h->setSpacing(12);
        return h;
    };
    auto column = [](QHBoxLayout* page, int stretch) {
        auto* v = new QVBoxLayout;
        v->setSpacing(8);
        page->addLayout(v, stretch);
        return v;
    };

    // Stammdaten
    {
        QWidget* p = TabSh_Stammdaten;
        auto* h = pageLayout(p);
        auto* box = makeGroup(p, "GB_Stammdaten", QString());
        box->setAccessibleName(QStringLiteral("Stammdaten"));
        auto* form = makeForm(box);
        const int nameWidth = widthForChars(p, 26);
        const int dateWidth = widthForChars(p, 12);
        DBEdit_Name = makeEdit(box, "DBEdit_Name", stamm, QStringLiteral("NAME"), {}, 32);
        DBEdit_Name->setFixedWidth(nameWidth);
        addRow(form, box, QStringLiteral("Na&me"), DBEdit_Name);
        BEdit_Vorname = makeEdit(box, "BEdit_Vorname", stamm, QStringLiteral("VORNAME"), {}, 32);
        BEdit_Vorname->setFixedWidth(nameWidth);
        addRow(form, box, QStringLiteral("&Vorname"), BEdit_Vorname);
        DBEdit_GebDatum = makeEdit(box, "DBEdit_GebDatum", stamm, QStringLiteral("GEB_DATUM"), kDateMask, 0);
        DBEdit_GebDatum->setFixedWidth(dateWidth);
        addRow(form, box, QStringLiteral("&Geburtsdatum"), DBEdit_GebDatum);
        CoB_Geschlecht1 = makeCombo(box, "CoB_Geschlecht1");
        addRow(form, box, QStringLiteral("Geschl&echt"), CoB_Geschlecht1);
        DBEdit_An_Datum1 = makeEdit(box, "DBEdit_An_Datum1", stamm, QStringLiteral("AN_DATUM"), kDateMask, 0);
        DBEdit_An_Datum1->setFixedWidth(dateWidth);
        addRow(form, box, QStringLiteral("Anästhesie&datum"), DBEdit_An_Datum1);
        DBEdit_Alter1 = makeEdit(box, "DBEdit_Alter1", data, QStringLiteral("ALTER_PAT"), kAgeMask, 0);
        DBEdit_Alter1->setFixedWidth(widthForChars(p, 5));
        DBEdit_Alter1->setEnabled(false);
        addAgeRow(form, box, DBEdit_Alter1);
        DBEdit_PatNummer =
            makeEdit(box, "DBEdit_PatNummer", stamm, QStringLiteral("PATNUMMER"), {}, 10, Trim::On);
        DBEdit_PatNummer->setFixedWidth(widthForChars(p, 12));
        addRow(form, box, QStringLiteral("Pa&tNummer"), DBEdit_PatNummer);
        DBEdit_FallNummer =
            makeEdit(box, "DBEdit_FallNummer", stamm, QStringLiteral("FALLNUMMER"), {}, 10, Trim::On);
        DBEdit_FallNummer->setFixedWidth(widthForChars(p, 12));
        addRow(form, box, QStringLiteral("&FallNummer"), DBEdit_FallNummer);
        auto* v = column(h, 0);
        v->addWidget(box);
        v->addStretch(1);
        h->addStretch(1);
    }

    // Daten (1)
    {
        QWidget* p = TabSh_Daten_01;
        auto* h = pageLayout(p);
        auto* left = column(h, 0);
        auto* right = column(h, 1);

        auto* header = makeGroup(p, "GB_Header", QStringLiteral("Header-Informationen"));
        auto* hf = makeForm(header);
        DBEdit_Einr_ID =
            makeEdit(header, "DBEdit_Einr_ID", data, QStringLiteral("EINR_ID"), {}, 10, Trim::On);
        DBEdit_Einr_ID->setFixedWidth(widthForChars(p, 12));
        addRow(hf, header, QStringLiteral("&Einrichtungs-ID"), DBEdit_Einr_ID);
        CoB_VersStufe = makeCombo(header, "CoB_VersStufe");
        addRow(hf, header, QStringLiteral("&Versorgungsstufe"), CoB_VersStufe);
        left->addWidget(header);

        auto* general = makeGroup(p, "GB_Allgemein", QStringLiteral("Allgemeine Daten"));
        auto* gf = makeForm(general);
        DBEdit_Alter2 = makeEdit(general, "DBEdit_Alter2", data, QStringLiteral("ALTER_PAT"), kAgeMask, 0);
        DBEdit_Alter2->setFixedWidth(widthForChars(p, 5));
        DBEdit_Alter2->setEnabled(false);
        addAgeRow(gf, general, DBEdit_Alter2);
        CoB_Geschlecht2 = makeCombo(general, "CoB_Geschlecht2");
        CoB_Geschlecht2->setEnabled(false);
        addRow(gf, general, QStringLiteral("Geschlecht"), CoB_Geschlecht2);
        CoB_Fallart = makeCombo(general, "CoB_Fallart");
        addRow(gf, general, QStringLiteral("&Fallart"), CoB_Fallart);
        DBEdit_An_Datum2 =
            makeEdit(general, "DBEdit_An_Datum2", data, QStringLiteral("AN_DATUM"), kDateMask, 0);
        DBEdit_An_Datum2->setFixedWidth(widthForChars(p, 12));
        DBEdit_An_Datum2->setEnabled(false);
        addRow(gf, general, QStringLiteral("Anästhesiedatum"), DBEdit_An_Datum2);
        CoB_Fachabteilung = makeCombo(general, "CoB_Fachabteilung");
        addRow(gf, general, QStringLiteral("Fac&habteilung"), CoB_Fachabteilung);
        CoB_Dringlich = makeCombo(general, "CoB_Dringlich");
        addRow(gf, general, QStringLiteral("&Dringlich"), CoB_Dringlich);
        left->addWidget(general);
        left->addStretch(1);

        auto* risk = makeGroup(p, "GB_Risiko", QStringLiteral("Risikobewertung"));
        auto* rv = new QVBoxLayout(risk);
        auto* asaRow = new QFormLayout;
        asaRow->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        CoB_ASA = makeCombo(risk, "CoB_ASA");
        addRow(asaRow, risk, QStringLiteral("ASA"), CoB_ASA);
        rv->addLayout(asaRow);
        auto* riskGroups = new QWidget(risk);
        rv->addWidget(riskGroups);
        yesNoGrid(riskGroups, {{"RG_Herz", "Herz", "HERZ"},
                               {"RG_Lunge", "Lunge", "LUNGE"},
                               {"RG_Kreislauf", "Kreislauf", "KREISLAUF"},
                               {"RG_Neurol_ZNS", "Neurologie/ZNS", "NEUROL_ZNS"},
                               {"RG_Stoffechs", "Stoffwechsel", "STOFFW"},
                               {"RG_Adipositas", "Extr. Adipositas", "ADIPOSITAS"}});
        right->addWidget(risk);

        auto* times = makeGroup(p, "GB_Zeiten", QStringLiteral("Zeiterfassung"));
        auto* tf = makeForm(times);
        const int minutes = widthForChars(p, 6);
        DBEdit_AN_DAUER = makeEdit(times, "DBEdit_AN_DAUER", data, QStringLiteral("AN_DAUER"),
                                   QStringLiteral("I 00;(>1;<2160)"), 0);
        DBEdit_AN_DAUER->setFixedWidth(minutes);
        addRow(tf, times, QStringLiteral("Arztbindungs&zeit"), DBEdit_AN_DAUER);
        DBEdit_Schnitt_Naht = makeEdit(times, "DBEdit_Schnitt_Naht", data, QStringLiteral("SN_DAUER"),
                                       QStringLiteral("I 00;(>0;<2160)"), 0);
        DBEdit_Schnitt_Naht->setFixedWidth(minutes);
        addRow(tf, times, QStringLiteral("Schn&itt-Naht Dauer"), DBEdit_Schnitt_Naht);
        DBEdit_PUEW_DAUER = makeEdit(times, "DBEdit_PUEW_DAUER", data, QStringLiteral("PUEW_DAUER"),
                                     QStringLiteral("I 00;(>0;<2160)"), 0);
        DBEdit_PUEW_DAUER->setFixedWidth(minutes);
        addRow(tf, times, QStringLiteral("P&ost.An./AWR-Dauer"), DBEdit_PUEW_DAUER);
        right->addWidget(times);
        right->addStretch(1);
    }

    // Daten (2)
    {
        QWidget* p = TabSh_Daten_02;
        auto* h = pageLayout(p);
        auto* left = column(h, 1);
        auto* right = column(h, 1);

        auto* procedures = makeGroup(p, "GB_Verfahren", QStringLiteral("Anästhesieverfahren"));
        yesNoGrid(procedures, {{"RG_TIVA", "TIVA", "TIVA"},
                               {"RG_BalancAN", "balanc. Anästh.", "BALANCAN"},
                               {"RG_RSI", "RSI", "RSI"},
                               {"RG_SpinalAn", "Spinalanästh.", "SPINALAN"},
                               {"RG_EDA_lumbal", "EDA lumbal", "EDA_LUMB"},
                               {"RG_EDA_thorakal", "EDA thorakal", "EDA_THOR"},
                               {"RG_periph_Regio", "periph. Region. An.", "PERI_REG"},
                               {"RG_Region_Kath", "Regionale m. Kath.", "REGKATH"},
                               {"RG_AnalgosSed", "Analgosedierung", "ANALGOSED"},
                               {"RG_Standby", "Standby/Moni.Care", "STANDBY"}});
        left->addWidget(procedures);

        // Built before the right column, so that Tab reaches it right after the procedures.
        auto* operation = makeGroup(p, "GB_Operationsart", QStringLiteral("Operationsart"));
        auto* of = makeForm(operation);
        CoB_Tracer = makeCombo(operation, "CoB_Tracer");
        addRow(of, operation, QStringLiteral("&Tracer"), CoB_Tracer);
        left->addWidget(operation);

        auto* airway = makeGroup(p, "GB_Luftweg", QStringLiteral("Luftweg"));
        yesNoGrid(airway, {{"RG_Maske", "Maske", "MASKE"},
                           {"RG_Supragl_LW", "Supragl. Luftweg", "SUPRAG_LW"},
                           {"RG_Intratrach_LW", "Intratrach. Luftw.", "INTRAT_LW"},
                           {"RG_Endobr_LW", "Endobronch. LW", "ENDOBR_LW"}});
        right->addWidget(airway);

        auto* breathing = makeGroup(p, "GB_Atmung", QStringLiteral("Atmung/Beatmung"));
        yesNoGrid(breathing, {{"RG_SpontanAtm", "Spontanatmung", "SPONTANATM"},
                              {"RG_unterst_Beatm", "unterst. Spont.Atm.", "UNTERST_SPATM"},
                              {"RG_kontroll_Beatm", "kontrollierte Beatm.", "KONTR_BEATM"},
                              {"RG_Sonst_Beatm", "Sonstige", "SONST_BEATM"}});
        right->addWidget(breathing);

        auto* monitoring = makeGroup(p, "GB_Monitoring", QStringLiteral("Erweitertes Monitoring"));
        yesNoGrid(monitoring, {{"RG_invasiv_Blutdrm", "inv. Blutdruckm.", "INVAS_BLUTDR"},
                               {"RG_erweit_Monit", "erw. Monit./HZV", "ERW_MONIT"},
                               {"RG_ZNS_Monit", "ZNS-Monitoring", "ZNS_MONIT"},
                               {"RG_Ultraschall_Herz", "Ultras. Herz/TEE", "ULTRAS_HERZTEE"},
                               {"RG_Ultraschall_RA", "Ultras. bei RA", "ULTRAS_RA"},
                               {"RG_Ultraschall_ZVK", "Ultras. bei ZVK", "ULTRAS_ZVK"}});
        right->addWidget(monitoring);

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
        RG_AVB_vorh = makeYesNo(p, "RG_AVB_vorh", QStringLiteral("AVB vorhanden"), "AVB_VORH");
        RG_AVB_vorh->setMinimumWidth(widthForChars(p, 24));
        top->addWidget(RG_AVB_vorh);
        top->addStretch(1);
        v->addLayout(top);

        auto avbGroup = [&](QGroupBox*& box, const char* boxName, const QString& title, QComboBox*& art,
                            const char* artName, QComboBox*& sg, const char* sgName, QComboBox*& zp,
                            const char* zpName, QPushButton** clear, const char* clearName,
                            const QString& clearCaption) {
            box = makeGroup(p, boxName, title);
            auto* row = new QHBoxLayout(box);
            row->setSpacing(8);
            auto labelled = [&](const QString& caption, QComboBox*& combo, const char* name, int minChars) {
                auto* label = new QLabel(caption, box);
                combo = makeCombo(box, name);
                combo->setMinimumContentsLength(minChars);
                combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
                label->setObjectName(QStringLiteral("Label_") + combo->objectName());
                label->setBuddy(combo);
                combo->setAccessibleName(stripMnemonic(caption));
                row->addWidget(label);
                row->addWidget(combo, minChars);
            };
            labelled(QStringLiteral("AVB-Art: "), art, artName, 38);
            labelled(QStringLiteral("Schweregrad:"), sg, sgName, 22);
            labelled(QStringLiteral("Zeitpunkt:"), zp, zpName, 20);
            if (clear) {
                *clear = new QPushButton(clearCaption, box);
                (*clear)->setObjectName(QString::fromLatin1(clearName));
                (*clear)->setAccessibleName(clearCaption);
                row->addWidget(*clear);
            } else {
                // Keeps the three rows' combo boxes aligned.
                auto* spacer = new QWidget(box);
                spacer->setFixedWidth(QPushButton(QStringLiteral("AVB2 Löschen")).sizeHint().width());
                row->addWidget(spacer);
            }
            v->addWidget(box);
        };
        avbGroup(GroupBox_AVB1, "GroupBox_AVB1", QStringLiteral("AVB 1"), CoB_AVB1_Art, "CoB_AVB1_Art",
                 CoB_AVB1_SG, "CoB_AVB1_SG", CoB_AVB1_ZP, "CoB_AVB1_ZP", nullptr, nullptr, {});
        avbGroup(GroupBox_AVB2, "GroupBox_AVB2", QStringLiteral("AVB 2"), CoB_AVB2_Art, "CoB_AVB2_Art",
                 CoB_AVB2_SG, "CoB_AVB2_SG", CoB_AVB2_ZP, "CoB_AVB2_ZP", &B_AVB2_Clear, "B_AVB2_Clear",
                 QStringLiteral("AVB2 Löschen"));
        avbGroup(GroupBox_AVB3, "GroupBox_AVB3", QStringLiteral("AVB 3"), CoB_AVB3_Art, "CoB_AVB3_Art",
                 CoB_AVB3_SG, "CoB_AVB3_SG", CoB_AVB3_ZP, "CoB_AVB3_ZP", &B_AVB3_Clear, "B_AVB3_Clear",
                 QStringLiteral("AVB3 Löschen"));
        v->addStretch(1);
        ShowAVBGroups(false);
    }

    // Entlassung
    {
        QWidget* p = TabSh_Entlassung;
        auto* h = pageLayout(p);
        auto* left = column(h, 3);
        auto* right = column(h, 2);

        auto* discharge = makeGroup(p, "GB_Entlassung", QStringLiteral("Entlassung"));
        auto* dv = new QHBoxLayout(discharge);
        dv->setSpacing(12);
        RG_AWR = makeYesNo(discharge, "RG_AWR", QStringLiteral("Aufwachraum"), "AWR");
        RG_AWR->setMinimumWidth(widthForChars(p, 20));
        dv->addWidget(RG_AWR);
        auto* vf = makeForm(nullptr);
        CoB_Verlegung = makeCombo(discharge, "CoB_Verlegung");
        addRow(vf, discharge, QStringLiteral("Verle&gung"), CoB_Verlegung);
        dv->addLayout(vf);
        dv->addStretch(1);
        left->addWidget(discharge);

        auto* quality = makeGroup(p, "GB_Qualitaet", QStringLiteral("Besondere Qualitätsmerkmale"));
        yesNoGrid(quality, {{"RG_Uebelkeit", "Übelkeit", "UEBELK"},
                            {"RG_Erbrechen", "Erbrechen", "ERBR"},
                            {"RG_Zittern", "Zittern Grad > 1", "ZITTERN"},
                            {"RG_Hypothermie", "Hypothermie", "HYPOTH"},
                            {"RG_Schmerzen", "Schmerzen VAS>3", "PAIN_VAS_GR_3"},
                            {"RG_Part_Eff", "RA: Partieller Eff.", "RA_PART_EFF"},
                            {"RG_Unzur_Eff", "RA: Unzur. Eff.", "RA_UNZ_EFF"},
                            {"RG_Awareness", "Awareness", "AWARENESS"}});
        left->addWidget(quality);
        left->addStretch(1);

        auto* technical = makeGroup(p, "GB_Technisch", QStringLiteral("Datensatz technische Felder"));
        auto* tf = makeForm(technical);
        DBEdit_DatensatzNr =
            makeEdit(technical, "DBEdit_DatensatzNr", data, QStringLiteral("DATENSATZNR"), {}, 16);
        DBEdit_DatensatzNr->setFixedWidth(widthForChars(p, 18));
        addRow(tf, technical, QStringLiteral("&Datensatz Nummer"), DBEdit_DatensatzNr);
        DBEdit_ErfassSyst = makeEdit(technical, "DBEdit_ErfassSyst", data, QStringLiteral("ERFASSSYS"),
                                     QStringLiteral("A 00;"), 50);
        DBEdit_ErfassSyst->setFixedWidth(widthForChars(p, 40));
        addRow(tf, technical, QStringLiteral("Erfassungss&ystem"), DBEdit_ErfassSyst);
        DBEdit_Version =
            makeEdit(technical, "DBEdit_Version", data, QStringLiteral("VERSION"), {}, 10, Trim::On);
        DBEdit_Version->setFixedWidth(widthForChars(p, 6));
        DBEdit_Version->SetReadOnly(true);
        DBEdit_Version->setEnabled(false);
        addRow(tf, technical, QStringLiteral("Version"), DBEdit_Version);
        right->addWidget(technical);
        right->addStretch(1);
    }

    RG_Herz = findChild<TRadioGroup*>(QStringLiteral("RG_Herz"));
    m_boundEdits = {DBEdit_Name,       BEdit_Vorname,      DBEdit_GebDatum,   DBEdit_An_Datum1,
                    DBEdit_Alter1,     DBEdit_PatNummer,   DBEdit_FallNummer, DBEdit_Einr_ID,
                    DBEdit_Alter2,     DBEdit_An_Datum2,   DBEdit_AN_DAUER,   DBEdit_Schnitt_Naht,
                    DBEdit_PUEW_DAUER, DBEdit_DatensatzNr, DBEdit_ErfassSyst, DBEdit_Version};

    // Reactions of the controls; every one runs guarded, so an error ends only that reaction.
    for (const YesNoField& f : std::as_const(m_yesNo)) {
        TRadioGroup* g = f.group;
        if (g == RG_AVB_vorh)
            connect(g, &TRadioGroup::itemIndexChanged, this,
                    [this] { guarded([this] { RG_AVB_vorhClick(); }); });
        else
            connect(g, &TRadioGroup::itemIndexChanged, this,
                    [this, g] { guarded([this, g] { My_RG_Click(g); }); });
    }
    connect(DBEdit_GebDatum, &TVELKCostomEdit::exited, this,
            [this] { guarded([this] { DBEdit_GebDatumExit(); }); });
    connect(DBEdit_An_Datum1, &TVELKCostomEdit::exited, this,
            [this] { guarded([this] { DBEdit_An_Datum1Exit(); }); });
    CoB_Geschlecht1->installEventFilter(this);
    connect(B_AVB2_Clear, &QPushButton::clicked, this, [this] { guarded([this] { B_AVB2_ClearClick(); }); });
    connect(B_AVB3_Clear, &QPushButton::clicked, this, [this] { guarded([this] { B_AVB3_ClearClick(); }); });
}

void TFormSURK_QZ3::FillChoiceControls(TCodeDecodeIniFile& ini, const QString& iniPath) {
    const std::pair<QComboBox*, const char*> combos[] = {
        {CoB_Geschlecht1, "GESCHLECHT"},
        {CoB_Geschlecht2, "GESCHLECHT"},
        {CoB_VersStufe, "VERSSTUFE"},
        {CoB_Fallart, "FALLART"},
        {CoB_Fachabteilung, "FACHABTLG"},
        {CoB_Dringlich, "DRINGLICH"},
        {CoB_ASA, "ASA"},
        {CoB_Tracer, "TRACER"},
        {CoB_AVB1_Art, "AVB_ART"},
        {CoB_AVB1_SG, "AVB_SG"},
        {CoB_AVB1_ZP, "AVB_ZP"},
        {CoB_AVB2_Art, "AVB_ART"},
        {CoB_AVB2_SG, "AVB_SG"},
        {CoB_AVB2_ZP, "AVB_ZP"},
        {CoB_AVB3_Art, "AVB_ART"},
        {CoB_AVB3_SG, "AVB_SG"},
        {CoB_AVB3_ZP, "AVB_ZP"},
        {CoB_Verlegung, "VERLEGUNG"},
    };
    for (const auto& [combo, section] : combos) {
        FillComboFromCodeList(ini, iniPath, QString::fromLatin1(section), combo);
        combo->setCurrentIndex(-1);
    }
    for (const YesNoField& f : std::as_const(m_yesNo))
        FillRadioGroupFromCodeList(ini, iniPath, QStringLiteral("JA_NEIN_RGB"), f.group);
}

// ---------------------------------------------------------------------------------------
// Small operations on the choice controls.

void TFormSURK_QZ3::SetRadioIndex(TRadioGroup* group, int index) {
    group->setItemIndex(index);
    if (index < 0)
        group->setTextColor({});
}

int TFormSURK_QZ3::RadioGroupCode(const TRadioGroup* group) const {
    return ::RadioGroupCode(group);
}

int TFormSURK_QZ3::ComboCode(const QComboBox* combo) const {
    return ::ComboCode(combo);
}

int TFormSURK_QZ3::ComboIndexOfCode(const QComboBox* combo, int code) const {
    return ::ComboIndexOfCode(combo, code);
}

void TFormSURK_QZ3::applyColourRule(TRadioGroup* group) {
    group->setTextColor(group->itemIndex() == 1 ? QColor(Qt::red) : QColor());
}

void TFormSURK_QZ3::My_RG_Click(TRadioGroup* sender) {
    applyColourRule(sender);
}

void TFormSURK_QZ3::RG_AVB_vorhClick() {
    applyColourRule(RG_AVB_vorh);
    ShowAVBGroups(RG_AVB_vorh->itemIndex() == 1);
}

void TFormSURK_QZ3::ShowAVBGroups(bool visible) {
    for (QGroupBox* g : {GroupBox_AVB1, GroupBox_AVB2, GroupBox_AVB3})
        g->setVisible(visible);
}

void TFormSURK_QZ3::clearCombos(std::initializer_list<QComboBox*> combos) {
    for (QComboBox* c : combos)
        c->setCurrentIndex(-1);
}

void TFormSURK_QZ3::B_AVB2_ClearClick() {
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
    const int age = static_cast<int>(std::floor(std::fabs(anaesthesia - birth) / 365.25));
    const QString text = QString::number(age);
    DBEdit_Alter1->SetText(text);
    DBEdit_Alter2->SetText(text);
}

void TFormSURK_QZ3::DBEdit_GebDatumExit() {
    CalcAge();
}

void TFormSURK_QZ3::DBEdit_An_Datum1Exit() {
    DBEdit_An_Datum2->SetText(DBEdit_An_Datum1->Text());
    CalcAge();
}

void TFormSURK_QZ3::CoB_Geschlecht1Exit() {
    CoB_Geschlecht2->setCurrentIndex(CoB_Geschlecht1->currentIndex());
}

bool TFormSURK_QZ3::commitRecordInput() {
    // Every field is checked, not only the one in focus: a click that reaches the window in
    // one pass of the event loop runs the command before a refused field has taken the focus
    // back, and a shortcut runs it before the field in focus has been left at all.
    const QList<TVELKCostomEdit*> fields(m_boundEdits.cbegin(), m_boundEdits.cend());
    if (!TVELKCostomEdit::commitInputs(fields))
        return false;
    if (focusWidget() == CoB_Geschlecht1)
        CoB_Geschlecht1Exit();
    return true;
}

void TFormSURK_QZ3::flushBoundEdits() {
    for (TVELKDBEdit* e : std::as_const(m_boundEdits))
        e->updateRecord();
}

// ---------------------------------------------------------------------------------------
// Record to controls and back.

void TFormSURK_QZ3::PrepareNewRecord() {
    clearCombos({CoB_Geschlecht1, CoB_Geschlecht2, CoB_Fallart, CoB_Fachabteilung, CoB_Dringlich, CoB_ASA,
                 CoB_Tracer, CoB_AVB1_Art, CoB_AVB1_SG, CoB_AVB1_ZP, CoB_AVB2_Art, CoB_AVB2_SG, CoB_AVB2_ZP,
                 CoB_AVB3_Art, CoB_AVB3_SG, CoB_AVB3_ZP, CoB_Verlegung});

    if (!Einr_ID.isEmpty()) {
        DBEdit_Einr_ID->SetText(Einr_ID);
        DBEdit_Einr_ID->setEnabled(false);
    } else {
        if (!DBEdit_Einr_ID->Text().isEmpty())
            DBEdit_Einr_ID->SetText(QString());
        DBEdit_Einr_ID->setEnabled(true);
    }
    if (VersStufe > 0) {
        CoB_VersStufe->setCurrentIndex(ComboIndexOfCode(CoB_VersStufe, VersStufe));
        CoB_VersStufe->setEnabled(false);
    } else {
        CoB_VersStufe->setCurrentIndex(-1);
        CoB_VersStufe->setEnabled(true);
    }

    for (const YesNoField& f : std::as_const(m_yesNo))
        SetRadioIndex(f.group, 0);
}

void TFormSURK_QZ3::LoadRecordToControls() {
    TDataModule_QZ3& dm = *m_dm;
    const QString none;
    LoadComboBox(dm, CoB_Geschlecht1, QStringLiteral("GESCHLECHT"), none, tsStammData);
    LoadComboBox(dm, CoB_Geschlecht2, QStringLiteral("GESCHLECHT"), none, tsStammData);

    LoadComboBox(dm, CoB_VersStufe, QStringLiteral("VERSSTUFE"), none, tsData);
    LoadComboBox(dm, CoB_Fallart, QStringLiteral("FALLART"), none, tsData);
    LoadComboBox(dm, CoB_Fachabteilung, QStringLiteral("FACHABTLG"), none, tsData);
    LoadComboBox(dm, CoB_Dringlich, QStringLiteral("DRINGLICH"), none, tsData);
    LoadComboBox(dm, CoB_ASA, QStringLiteral("ASA"), none, tsData);
    LoadComboBox(dm, CoB_Tracer, QStringLiteral("TRACER"), none, tsData);
    LoadRadioGroup(dm, RG_AVB_vorh, QStringLiteral("AVB_VORH"), QStringLiteral("0"), tsData);
    const std::pair<QComboBox*, const char*> avb[] = {
        {CoB_AVB1_Art, "AVB1"}, {CoB_AVB1_SG, "AVB1_SG"}, {CoB_AVB1_ZP, "AVB1_ZP"},
        {CoB_AVB2_Art, "AVB2"}, {CoB_AVB2_SG, "AVB2_SG"}, {CoB_AVB2_ZP, "AVB2_ZP"},
        {CoB_AVB3_Art, "AVB3"}, {CoB_AVB3_SG, "AVB3_SG"}, {CoB_AVB3_ZP, "AVB3_ZP"},
    };
    for (const auto& [combo, col] : avb)
        LoadComboBox(dm, combo, QString::fromLatin1(col), none, tsData);
    ShowAVBGroups(RG_AVB_vorh->itemIndex() > 0);

    // HERZ .. ULTRAS_ZVK and AWR, then the transfer, then UEBELK .. AWARENESS.
    bool afterAwr = false;
    for (const YesNoField& f : std::as_const(m_yesNo)) {
        if (f.group == RG_AVB_vorh)
            continue;
        LoadRadioGroup(dm, f.group, f.column, QStringLiteral("0"), tsData);
        if (f.group == RG_AWR && !afterAwr) {
            afterAwr = true;
            LoadComboBox(dm, CoB_Verlegung, QStringLiteral("VERLEG"), none, tsData);
        }
    }

    // Technical fields, refilled when found empty.
    const QString nr = dm.GetFieldText(QStringLiteral("DATENSATZNR"), tsData);
    DBEdit_DatensatzNr->SetText(
        nr.isEmpty() ? QString::number(dm.GetFieldInt(QStringLiteral("EINTRAG_ID"), tsData)) : nr);
    const QString sys = dm.GetFieldText(QStringLiteral("ERFASSSYS"), tsData);
    DBEdit_ErfassSyst->SetText(sys.isEmpty() ? captureSystemText() : sys);
    DBEdit_Version->SetText(kDataSetVersion);
}

void TFormSURK_QZ3::ApplySiteDefaultsForChange() {
    const QString stored = m_dm->GetFieldText(QStringLiteral("EINR_ID"), tsData);
    if (stored.isEmpty() && !Einr_ID.isEmpty())
        DBEdit_Einr_ID->SetText(Einr_ID);
    DBEdit_Einr_ID->setEnabled(stored != Einr_ID);

    const int storedLevel = m_dm->GetFieldInt(QStringLiteral("VERSSTUFE"), tsData);
    if (storedLevel <= 0 && VersStufe > 0)
        CoB_VersStufe->setCurrentIndex(ComboIndexOfCode(CoB_VersStufe, VersStufe));
    CoB_VersStufe->setEnabled(storedLevel != VersStufe);
}

void TFormSURK_QZ3::StoreControlsToRecord() {
    TDataModule_QZ3& dm = *m_dm;
    StoreComboBox(dm, CoB_Geschlecht1, QStringLiteral("GESCHLECHT"), tsStammData);
    StoreComboBox(dm, CoB_Geschlecht2, QStringLiteral("GESCHLECHT"), tsData);

    StoreComboBox(dm, CoB_VersStufe, QStringLiteral("VERSSTUFE"), tsData);
    StoreComboBox(dm, CoB_Fallart, QStringLiteral("FALLART"), tsData);
    StoreComboBox(dm, CoB_Fachabteilung, QStringLiteral("FACHABTLG"), tsData);
    StoreComboBox(dm, CoB_Dringlich, QStringLiteral("DRINGLICH"), tsData);
    StoreComboBox(dm, CoB_ASA, QStringLiteral("ASA"), tsData);
    StoreComboBox(dm, CoB_Tracer, QStringLiteral("TRACER"), tsData);

    // HERZ .. ULTRAS_ZVK, then AVB_VORH; the rest after the adverse events.
    int i = 0;
    for (; i < m_yesNo.size(); ++i) {
        StoreRadioGroup(dm, m_yesNo[i].group, m_yesNo[i].column, tsData);
        if (m_yesNo[i].group == RG_AVB_vorh)
            break;
    }

    // Adverse events count only while "AVB vorhanden" is yes.
    if (RG_AVB_vorh->itemIndex() != 1)
        clearCombos({CoB_AVB1_Art, CoB_AVB1_SG, CoB_AVB1_ZP, CoB_AVB2_Art, CoB_AVB2_SG, CoB_AVB2_ZP,
                     CoB_AVB3_Art, CoB_AVB3_SG, CoB_AVB3_ZP});
    const std::pair<QComboBox*, const char*> avb[] = {
        {CoB_AVB1_Art, "AVB1"}, {CoB_AVB1_SG, "AVB1_SG"}, {CoB_AVB1_ZP, "AVB1_ZP"},
        {CoB_AVB2_Art, "AVB2"}, {CoB_AVB2_SG, "AVB2_SG"}, {CoB_AVB2_ZP, "AVB2_ZP"},
        {CoB_AVB3_Art, "AVB3"}, {CoB_AVB3_SG, "AVB3_SG"}, {CoB_AVB3_ZP, "AVB3_ZP"},
    };
    for (const auto& [combo, col] : avb)
        StoreComboBox(dm, combo, QString::fromLatin1(col), tsData);
    StoreComboBox(dm, CoB_Verlegung, QStringLiteral("VERLEG"), tsData);

    for (++i; i < m_yesNo.size(); ++i)
        StoreRadioGroup(dm, m_yesNo[i].group, m_yesNo[i].column, tsData);

    dm.SetFieldText(dm.FormatSettings.formatDate(appclock::today()), QStringLiteral("EING_DATUM"),
                    tsStammData);
}

// ---------------------------------------------------------------------------------------
// The values the plausibility check reads.

CheckInput TFormSURK_QZ3::ReadCheckInput() const {
    CheckInput in;
    in.geschlecht = ComboCode(CoB_Geschlecht1);
    in.versStufe = ComboCode(CoB_VersStufe);
    in.fallart = ComboCode(CoB_Fallart);
    in.fachabtlg = ComboCode(CoB_Fachabteilung);
    in.dringlich = ComboCode(CoB_Dringlich);
    in.asa = ComboCode(CoB_ASA);
    in.tracer = ComboCode(CoB_Tracer);
    in.verleg = ComboCode(CoB_Verlegung);
    const QComboBox* avb[3][3] = {{CoB_AVB1_Art, CoB_AVB1_SG, CoB_AVB1_ZP},
                                  {CoB_AVB2_Art, CoB_AVB2_SG, CoB_AVB2_ZP},
                                  {CoB_AVB3_Art, CoB_AVB3_SG, CoB_AVB3_ZP}};
    for (int i = 0; i < 3; ++i) {
        in.avb[i].art = ComboCode(avb[i][0]);
        in.avb[i].sg = ComboCode(avb[i][1]);
        in.avb[i].zp = ComboCode(avb[i][2]);
    }

    const std::pair<int CheckInput::*, const char*> yesNo[] = {
        {&CheckInput::herz, "RG_Herz"},
        {&CheckInput::lunge, "RG_Lunge"},
        {&CheckInput::kreislauf, "RG_Kreislauf"},
        {&CheckInput::neurolZns, "RG_Neurol_ZNS"},
        {&CheckInput::stoffw, "RG_Stoffechs"},
        {&CheckInput::adipositas, "RG_Adipositas"},
        {&CheckInput::tiva, "RG_TIVA"},
        {&CheckInput::balancAn, "RG_BalancAN"},
        {&CheckInput::rsi, "RG_RSI"},
        {&CheckInput::spinalAn, "RG_SpinalAn"},
        {&CheckInput::edaLumb, "RG_EDA_lumbal"},
        {&CheckInput::edaThor, "RG_EDA_thorakal"},
        {&CheckInput::periReg, "RG_periph_Regio"},
        {&CheckInput::regKath, "RG_Region_Kath"},
        {&CheckInput::analgosed, "RG_AnalgosSed"},
        {&CheckInput::standby, "RG_Standby"},
        {&CheckInput::maske, "RG_Maske"},
        {&CheckInput::supragLw, "RG_Supragl_LW"},
        {&CheckInput::intratLw, "RG_Intratrach_LW"},
        {&CheckInput::endobrLw, "RG_Endobr_LW"},
        {&CheckInput::spontanAtm, "RG_SpontanAtm"},
        {&CheckInput::unterstSpAtm, "RG_unterst_Beatm"},
        {&CheckInput::kontrBeatm, "RG_kontroll_Beatm"},
        {&CheckInput::sonstBeatm, "RG_Sonst_Beatm"},
        {&CheckInput::erwMonit, "RG_erweit_Monit"},
        {&CheckInput::ultrasRa, "RG_Ultraschall_RA"},
        {&CheckInput::ultrasZvk, "RG_Ultraschall_ZVK"},
        {&CheckInput::avbVorh, "RG_AVB_vorh"},
        {&CheckInput::raPartEff, "RG_Part_Eff"},
        {&CheckInput::raUnzEff, "RG_Unzur_Eff"},
        {&CheckInput::awareness, "RG_Awareness"},
    };
    for (const auto& [field, name] : yesNo)
        if (const auto* g = findChild<TRadioGroup*>(QString::fromLatin1(name)))
            in.*field = RadioGroupCode(g);

    in.gebDatum = DBEdit_GebDatum->Text();
    in.einrId = DBEdit_Einr_ID->Text();
    in.alter = DBEdit_Alter1->Text();
    in.anDatum = DBEdit_An_Datum1->Text();
    in.anDauer = DBEdit_AN_DAUER->Text();
    in.schnittNaht = DBEdit_Schnitt_Naht->Text();
    in.puewDauer = DBEdit_PUEW_DAUER->Text();
    return in;
}
