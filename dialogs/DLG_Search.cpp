/*
 * Builds the patient search dialog and turns its entries into a condition over the stored columns
 * with ? placeholders, plus the values bound to them in the same order. FilterBuilder collects one
 * condition per criterion given and joins them with AND. A value that cannot be stored in its
 * column becomes a condition no row meets, rather than being dropped. criteria and setCriteria
 * carry the entries between runs. OK and any other confirmation first commit the edits' leave
 * checks, and only then is the filter built and the dialog accepted.
 */
#include "DLG_Search.h"

#include "Cp1252.h"
#include "Prompts.h"
#include "RecordRules.h"
#include "ScreenFit.h"
#include "VELKComponents.h"

#include "DialogButtons.h"

#include <QCheckBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


namespace {

// Shared by the three date edits; their texts are compared with the stored date columns in this
// form.
const QString kDateMask = QStringLiteral("D 10;TT.MM.JJJJ");

// Widths of the CHAR columns compared here; a longer value cannot equal or lie inside a
// stored one.
constexpr int kNameWidth = 32;
// Used for the birth date, the anaesthesia date, the patient number and the case number.
constexpr int kShortWidth = 10;

// The letters a to z only: the database's UPPER does no more for text without a character
// set, so both sides of a name comparison are changed alike.
QString upperAZ(QString text) {
    // Only ASCII letters change, so "Müller" becomes "MüLLER", matching what UPPER(NAME) makes of
    // the stored name.
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return text;
}

// A typed % or _ is meant literally: it is escaped for LIKE ... ESCAPE '\'.
QString escapeLike(const QString& text) {
    // Each backslash, % and _ gets a backslash in front: "5%_a\" becomes "5\%\_a\\".
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

// Collects the conditions and their bound values in statement order.
class FilterBuilder {
public:
    // Conditions and values are appended together, so the n-th ? always meets the n-th bound
    // value. One condition may carry several values.
    void add(const QString& condition, const QVariantList& params) {
        m_conditions << condition;
        m_params << params;
    }
    // A criterion that no stored row can satisfy.
    void addNothing() { m_conditions << QStringLiteral("1 = 0"); }

    // Equality with a CHAR column; the database ignores the blanks that pad the column.
    void addEquals(const QString& column, const QString& value, int width) {
        // Under AND, a value too long or not encodable makes the whole search find nothing,
        // instead of silently widening it by dropping the criterion.
        if (!storable(value, width))
            return addNothing();
        add(column + QStringLiteral(" = ?"), {value});
    }
    // The caller passes the value already upper-cased by upperAZ, so both sides of = or LIKE are
    // compared in the same case.
    void addName(const QString& column, const QString& value, bool contained) {
        if (!storable(value, kNameWidth))
            return addNothing();
        const QString upperColumn = QStringLiteral("UPPER(%1)").arg(column);
        if (!contained)
            return add(upperColumn + QStringLiteral(" = ?"), {value});
        // "AB%" becomes "%AB\%%", which finds every name containing "AB%".
        const QString pattern = QStringLiteral("%") + escapeLike(value) + QStringLiteral("%");
        // The pattern's own type keeps an escaped text of any storable length bindable.
        add(upperColumn + QStringLiteral(" LIKE CAST(? AS VARCHAR(%1)) ESCAPE '\\'").arg(2 * kNameWidth + 2),
            {pattern});
    }

    // Empty when no criterion was added. addNothing adds no value, so the values still line up
    // with the placeholders.
    QString condition() const { return m_conditions.join(QStringLiteral(" AND ")); }
    const QVariantList& params() const { return m_params; }

private:
    // Stored values are Windows-1252 text of at most width characters.
    static bool storable(const QString& value, int width) {
        // size counts UTF-16 units. A character outside Windows-1252 cannot be in a stored value,
        // so no comparison with it can match.
        return value.size() <= width && cp1252::canEncode(value);
    }

    QStringList m_conditions;
    QVariantList m_params;
};

// The buddy's accessible name is the label without ':' and '&': "&Nachname:" gives "Nachname".
QLabel* boldLabel(const QString& text, QWidget* parent, QWidget* buddy) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setBuddy(buddy);
    buddy->setAccessibleName(QString(text).remove(QLatin1Char(':')).remove(QLatin1Char('&')));
    return label;
}

void makeBold(QWidget* w) {
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

// Auto-trim is off, so the masked text reaches the code as typed; the callers trim it themselves.
TVELKEdit* dateEdit(QWidget* parent, const char* name) {
    auto* e = new TVELKEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->SetAutoTrim(false);
    e->Maske().SetStr(kDateMask);
    return e;
}

// A plain one-line edit: no mask, blanks kept as typed; a line break, a tab or a character
// the settings cannot hold (they keep the last search) is refused, whatever brings it in.
QLineEdit* plainEdit(QWidget* parent, const char* name) {
    // The edit is returned as a QLineEdit, which shows that TVELKEdit derives from it.
    auto* e = new TVELKEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->SetAutoTrim(false);
    e->SetWindows1252Only(true);
    return e;
}

} // namespace

TSearch_Dlg::TSearch_Dlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Search_Dlg"));
    setWindowTitle(QStringLiteral("Parameter für den Patientensuchdialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    B_ClearValues = new QPushButton(QStringLiteral("&Lösche alle vorgegebenen Werte"), this);
    B_ClearValues->setObjectName(QStringLiteral("B_ClearValues"));
    B_ClearValues->setAccessibleName(QStringLiteral("Lösche alle vorgegebenen Werte"));
    // While focused, the button does not become the default, so Return never empties the form by
    // accident.
    B_ClearValues->setAutoDefault(false);
    makeBold(B_ClearValues);
    layout->addWidget(B_ClearValues);

    auto* form = new QFormLayout();
    Edit_Nachname = plainEdit(this, "Edit_Nachname");
    form->addRow(boldLabel(QStringLiteral("&Nachname:"), this, Edit_Nachname), Edit_Nachname);
    CB_NachName_Like = new QCheckBox(QStringLiteral("(&im Namen enthalten)"), this);
    CB_NachName_Like->setObjectName(QStringLiteral("CB_NachName_Like"));
    CB_NachName_Like->setAccessibleName(QStringLiteral("(im Namen enthalten)"));
    makeBold(CB_NachName_Like);
    // The empty label puts the check box in the field column, under its edit.
    form->addRow(QString(), CB_NachName_Like);

    Edit_Vorname = plainEdit(this, "Edit_Vorname");
    form->addRow(boldLabel(QStringLiteral("&Vorname:"), this, Edit_Vorname), Edit_Vorname);
    CB_Vorname_Like = new QCheckBox(QStringLiteral("(im Vornamen en&thalten)"), this);
    CB_Vorname_Like->setObjectName(QStringLiteral("CB_Vorname_Like"));
    CB_Vorname_Like->setAccessibleName(QStringLiteral("(im Vornamen enthalten)"));
    makeBold(CB_Vorname_Like);
    form->addRow(QString(), CB_Vorname_Like);

    Edit_VorgNr = plainEdit(this, "Edit_VorgNr");
    form->addRow(boldLabel(QStringLiteral("&Eintrags-ID:"), this, Edit_VorgNr), Edit_VorgNr);
    layout->addLayout(form);

    GroupBox_AnZeitraum = new QGroupBox(QStringLiteral("Anästhesie-Zeitraum"), this);
    GroupBox_AnZeitraum->setObjectName(QStringLiteral("GroupBox_AnZeitraum"));
    GroupBox_AnZeitraum->setAccessibleName(GroupBox_AnZeitraum->title());
    makeBold(GroupBox_AnZeitraum);
    auto* period = new QFormLayout(GroupBox_AnZeitraum);
    Edit_An_Von = dateEdit(GroupBox_AnZeitraum, "Edit_An_Von");
    period->addRow(boldLabel(QStringLiteral("V&on:"), GroupBox_AnZeitraum, Edit_An_Von), Edit_An_Von);
    Edit_An_Bis = dateEdit(GroupBox_AnZeitraum, "Edit_An_Bis");
    period->addRow(boldLabel(QStringLiteral("&Bis:"), GroupBox_AnZeitraum, Edit_An_Bis), Edit_An_Bis);
    layout->addWidget(GroupBox_AnZeitraum);

    auto* form2 = new QFormLayout();
    Edit_GebDatum = dateEdit(this, "Edit_GebDatum");
    // A birth date typed with two digits is searched as the record's field completes it.
    Edit_GebDatum->Maske().MaskeRecord().SetYearCompletion(TYearCompletion::NotAfterThisYear);
    form2->addRow(boldLabel(QStringLiteral("&Geburtsdatum:"), this, Edit_GebDatum), Edit_GebDatum);
    Edit_SAP_PatNummer = plainEdit(this, "Edit_SAP_PatNummer");
    form2->addRow(boldLabel(QStringLiteral("&Patnummer:"), this, Edit_SAP_PatNummer), Edit_SAP_PatNummer);
    Edit_SAP_FallNummer = plainEdit(this, "Edit_SAP_FallNummer");
    form2->addRow(boldLabel(QStringLiteral("&Fallnummer:"), this, Edit_SAP_FallNummer), Edit_SAP_FallNummer);
    layout->addLayout(form2);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    addOkCancelButtons(this, buttons, OKBtn, CancelBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    screenfit::fixSize(this, QSize(384, 503));

    connect(B_ClearValues, &QPushButton::clicked, this, [this] { B_ClearValuesClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
}

// The texts are kept as typed, not upper-cased as in BuildSearchFilter. The date fields are read
// through the edit's own Text.
SearchCriteria TSearch_Dlg::criteria() const {
    SearchCriteria c;
    c.name = Edit_Nachname->text().trimmed();
    c.nameLike = CB_NachName_Like->isChecked();
    c.vorname = Edit_Vorname->text().trimmed();
    c.vornameLike = CB_Vorname_Like->isChecked();
    c.eintragId = Edit_VorgNr->text().trimmed();
    c.von = Edit_An_Von->Text().trimmed();
    c.bis = Edit_An_Bis->Text().trimmed();
    c.gebDatum = Edit_GebDatum->Text().trimmed();
    c.patNr = Edit_SAP_PatNummer->text().trimmed();
    c.fallNr = Edit_SAP_FallNummer->text().trimmed();
    return c;
}

void TSearch_Dlg::setCriteria(const SearchCriteria& c) {
    // A stored date the mask would refuse is put back as empty, so the dialog cannot open with a
    // value OK would reject.
    const auto date = [](TVELKEdit* edit, const QString& stored) {
        edit->SetText(edit->acceptsText(stored) ? stored : QString());
    };
    Edit_Nachname->setText(c.name);
    CB_NachName_Like->setChecked(c.nameLike);
    Edit_Vorname->setText(c.vorname);
    CB_Vorname_Like->setChecked(c.vornameLike);
    Edit_VorgNr->setText(c.eintragId);
    date(Edit_An_Von, c.von);
    date(Edit_An_Bis, c.bis);
    date(Edit_GebDatum, c.gebDatum);
    Edit_SAP_PatNummer->setText(c.patNr);
    Edit_SAP_FallNummer->setText(c.fallNr);
}

// SearchFilter and SearchParams stay as they were until the next confirmation.
void TSearch_Dlg::ClearValues() {
    Edit_Nachname->clear();
    Edit_Vorname->clear();
    Edit_VorgNr->clear();
    Edit_SAP_PatNummer->clear();
    Edit_SAP_FallNummer->clear();
    Edit_GebDatum->clear();
    Edit_An_Von->clear();
    Edit_An_Bis->clear();
}

void TSearch_Dlg::OKBtnClick() {
    // Enter presses OK without leaving the field in focus: the criteria are built from the
    // texts as their leave check leaves them, or not at all.
    if (!TVELKCostomEdit::commitInputs(this))
        return;
    // accept calls done(Accepted), which runs commitInputs once more before the dialog closes.
    BuildSearchFilter();
    accept();
}

void TSearch_Dlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Typing starts in the first criterion at every opening; Return then searches by what the
    // fields show.
    Edit_Nachname->setFocus(Qt::OtherFocusReason);
}

// Only a confirmation is checked: Cancel or Escape closes even while a date field holds text its
// mask refuses.
void TSearch_Dlg::done(int result) {
    if (result == Accepted && !TVELKCostomEdit::commitInputs(this))
        return;
    QDialog::done(result);
}

void TSearch_Dlg::BuildSearchFilter() {
    // Cleared first, so nothing from the last confirmation survives; the order of the blocks below
    // is the order of the bound values.
    SearchFilter.clear();
    SearchParams.clear();
    FilterBuilder b;

    // Upper-cased before trimming, so a name of blanks only ends up empty and adds no criterion.
    const QString name = upperAZ(Edit_Nachname->text()).trimmed();
    if (!name.isEmpty())
        b.addName(QStringLiteral("NAME"), name, CB_NachName_Like->isChecked());

    const QString firstName = upperAZ(Edit_Vorname->text()).trimmed();
    if (!firstName.isEmpty())
        b.addName(QStringLiteral("VORNAME"), firstName, CB_Vorname_Like->isChecked());

    const QString id = Edit_VorgNr->text().trimmed();
    if (!id.isEmpty()) {
        bool ok = false;
        // "12a", or a number beyond the int range, fails here. The criterion is then dropped with
        // a message, and the dialog still closes as confirmed.
        const int value = id.toInt(&ok, 10);
        if (ok)
            b.add(QStringLiteral("EINTRAG_ID = ?"), {value});
        else
            prompts().info(QStringLiteral("Ungültige Eintrags-Nr : \"%1\" Wird daher ignoriert").arg(id));
    }

    const QString birth = Edit_GebDatum->Text().trimmed();
    // The birth date is compared as the text the mask gives, against the stored text.
    if (!birth.isEmpty())
        b.addEquals(QStringLiteral("GEB_DATUM"), birth, kShortWidth);

    const QString von = Edit_An_Von->Text().trimmed();
    const QString bis = Edit_An_Bis->Text().trimmed();
    // Both dates: a range. From only: equality with that day's text. To only: a message, and no
    // date criterion at all.
    if (!von.isEmpty() && !bis.isEmpty()) {
        const double from = Edit_An_Von->AsDatum();
        const double to = Edit_An_Bis->AsDatum();
        // A reversed range such as from 10.05.2020 to 01.05.2020 is dropped with a message, and
        // the search runs without it.
        if (to < from) {
            prompts().info(
                QStringLiteral("Anästhesie Bis-Datum %1 ist kleiner als Anästhesie Von-Datum %2\r\n"
                               "Das Anästhesiedatum wird daher ignoriert!")
                    .arg(bis, von));
        } else {
            b.add(RecordRules::periodCondition(QStringLiteral("AN_DATUM")),
                  RecordRules::periodParams(MaskDateToDate(from), MaskDateToDate(to)));
        }
    } else if (!von.isEmpty()) {
        b.addEquals(QStringLiteral("AN_DATUM"), von, kShortWidth);
    } else if (!bis.isEmpty()) {
        prompts().info(QStringLiteral("Anästhesie Von-Datum fehlt!\r\n"
                                      "Die Angaben zum Anästhesie-Zeitraum werden daher ignoriert!"));
    }

    const QString patNr = Edit_SAP_PatNummer->text().trimmed();
    if (!patNr.isEmpty())
        b.addEquals(QStringLiteral("PATNUMMER"), patNr, kShortWidth);

    const QString fallNr = Edit_SAP_FallNummer->text().trimmed();
    if (!fallNr.isEmpty())
        b.addEquals(QStringLiteral("FALLNUMMER"), fallNr, kShortWidth);

    // Both are empty when no criterion was given, which the header defines as no restriction.
    SearchFilter = b.condition();
    SearchParams = b.params();
}
