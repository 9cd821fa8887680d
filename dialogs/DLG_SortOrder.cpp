/*
 * A dialog for choosing sort columns, where the order in which boxes are ticked is the order of
 * precedence. Each box's toggled signal goes to ToggleSortField, which adds or removes that
 * column's entry in the disabled list. The column name is kept in the entry's UserRole data. On a
 * show that is not spontaneous, FormShow clears everything and ticks the boxes in the order given
 * by SortOrder, so the same signal path rebuilds the list. OK joins the stored names with ";" back
 * into SortOrder.
 */
#include "DLG_SortOrder.h"

#include "DialogButtons.h"
#include "ScreenFit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

void makeBold(QWidget* w) {
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

} // namespace

TSortOrderDlg::TSortOrderDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SortOrderDlg"));
    setWindowTitle(QStringLiteral("Festlegung der Sortierungsparameter"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();

    GroupBox_SortiertNach = new QGroupBox(QStringLiteral("Sortiert nach.."), this);
    GroupBox_SortiertNach->setObjectName(QStringLiteral("GroupBox_SortiertNach"));
    GroupBox_SortiertNach->setAccessibleName(GroupBox_SortiertNach->title());
    auto* boxes = new QVBoxLayout(GroupBox_SortiertNach);
    // Creates one box and records it in m_columns, so m_columns holds the boxes in the order they
    // appear on screen. listEntry is the list text and is also used to find the entry again when
    // the box is unticked. name is the value written to SortOrder.
    auto column = [&](QCheckBox*& box, const char* objectName, const QString& caption,
                      const QString& listEntry, const QString& name) {
        box = new QCheckBox(caption, GroupBox_SortiertNach);
        box->setObjectName(QString::fromLatin1(objectName));
        box->setAccessibleName(caption);
        boxes->addWidget(box);
        m_columns.append({box, listEntry, name});
    };
    column(CB_ID, "CB_ID", QStringLiteral("ID"), QStringLiteral("ID"), QStringLiteral("EINTRAG_ID"));
    column(CB_Name, "CB_Name", QStringLiteral("Name"), QStringLiteral("Name"), QStringLiteral("NAME"));
    column(CB_Vorname, "CB_Vorname", QStringLiteral("Vorname"), QStringLiteral("Vorname"),
           QStringLiteral("VORNAME"));
    column(CB_GebDatum, "CB_GebDatum", QStringLiteral("Geb-Datum"), QStringLiteral("Geburtsdatum"),
           QStringLiteral("GEB_DATUM"));
    column(CB_AnDatum, "CB_AnDatum", QStringLiteral("An-Datum"), QStringLiteral("Anästhesiedatum"),
           QStringLiteral("AN_DATUM"));
    column(CB_Patnummer, "CB_Patnummer", QStringLiteral("Patnummer"), QStringLiteral("Patnummer"),
           QStringLiteral("PATNUMMER"));
    column(CB_Fallnummer, "CB_Fallnummer", QStringLiteral("Fallnummer"), QStringLiteral("Fallnummer"),
           QStringLiteral("FALLNUMMER"));
    boxes->addStretch(1);
    top->addWidget(GroupBox_SortiertNach);

    GroupBox_Reihenfolge = new QGroupBox(QStringLiteral("Sortierreihenfolge"), this);
    GroupBox_Reihenfolge->setObjectName(QStringLiteral("GroupBox_Reihenfolge"));
    GroupBox_Reihenfolge->setAccessibleName(GroupBox_Reihenfolge->title());
    auto* listLayout = new QVBoxLayout(GroupBox_Reihenfolge);
    LB_SortOrder = new QListWidget(GroupBox_Reihenfolge);
    LB_SortOrder->setObjectName(QStringLiteral("LB_SortOrder"));
    LB_SortOrder->setAccessibleName(GroupBox_Reihenfolge->title());
    // Display only: the order follows the ticking of the boxes.
    LB_SortOrder->setEnabled(false);
    listLayout->addWidget(LB_SortOrder);
    top->addWidget(GroupBox_Reihenfolge, 1);
    layout->addLayout(top, 1);

    auto* buttons = new QHBoxLayout();
    B_Reset = new QPushButton(QStringLiteral("Reset"), this);
    B_Reset->setObjectName(QStringLiteral("B_Reset"));
    B_Reset->setAccessibleName(QStringLiteral("Reset"));
    // With autoDefault off, Enter does not go to Reset when Reset has focus; it stays with the
    // default OK button.
    B_Reset->setAutoDefault(false);
    makeBold(B_Reset);
    buttons->addWidget(B_Reset);
    buttons->addStretch(1);
    // Sets OKBtn and CancelBtn through reference parameters, so both must be created here before
    // the connects at the end of the constructor use them.
    addOkCancelButtons(this, buttons, OKBtn, CancelBtn);
    makeBold(OKBtn);
    layout->addLayout(buttons);

    screenfit::fixSize(this, QSize(519, 407));

    // A box changed by the user or by the program updates the list alike.
    for (const Column& c : std::as_const(m_columns))
        connect(c.box, &QCheckBox::toggled, this, [this, c] { ToggleSortField(c.box, c.listEntry, c.name); });
    connect(B_Reset, &QPushButton::clicked, this, &TSortOrderDlg::B_ResetClick);
    connect(OKBtn, &QPushButton::clicked, this, &TSortOrderDlg::OKBtnClick);
}

// A tick appends to the end of the list, so precedence follows the order of ticking. For example,
// ticking Name and then ID gives "Name", "ID", and unticking Name then leaves "ID".
void TSortOrderDlg::ToggleSortField(QCheckBox* box, const QString& listEntry, const QString& columnName) {
    if (box->isChecked()) {
        auto* item = new QListWidgetItem(listEntry);
        item->setData(Qt::UserRole, columnName);
        LB_SortOrder->addItem(item);
        return;
    }
    // Entries are matched by their display text. Each column has its own listEntry, so at most one
    // row matches; takeItem hands the item over and delete frees it.
    for (int row = 0; row < LB_SortOrder->count(); ++row) {
        if (LB_SortOrder->item(row)->text() == listEntry) {
            delete LB_SortOrder->takeItem(row);
            return;
        }
    }
}

// A row out of range has no item, and the result is then an empty FeldName.
TDBFeld_Obj TSortOrderDlg::Feld(int row) const {
    const QListWidgetItem* item = LB_SortOrder->item(row);
    return item ? TDBFeld_Obj{item->data(Qt::UserRole).toString()} : TDBFeld_Obj{};
}

// SortOrder is cleared here too, so a Reset followed by OK saves an empty order. Unticking fires
// toggled only for boxes that were ticked, and each of those removes its own entry; the final
// clear removes anything left over.
void TSortOrderDlg::B_ResetClick() {
    SortOrder.clear();
    for (const Column& c : std::as_const(m_columns))
        c.box->setChecked(false);
    LB_SortOrder->clear();
}

void TSortOrderDlg::FormShow() {
    // The split must happen before B_ResetClick, because the reset clears SortOrder. An empty
    // SortOrder splits into one empty string, which matches no column, and unknown names are
    // ignored as well.
    const QStringList names = SortOrder.split(QLatin1Char(';'));
    B_ResetClick();
    // Names are ticked in their stored order, so "NAME;EINTRAG_ID" rebuilds the list as "Name",
    // "ID".
    for (const QString& name : names) {
        for (const Column& c : std::as_const(m_columns)) {
            // Ticking an already ticked box changes nothing, so a repeated name adds nothing.
            if (c.name == name)
                c.box->setChecked(true);
        }
    }
}

// Reads the column names from the list rows in display order. An empty list gives an empty
// SortOrder.
void TSortOrderDlg::OKBtnClick() {
    QStringList names;
    for (int row = 0; row < LB_SortOrder->count(); ++row)
        names << Feld(row).FeldName;
    SortOrder = names.join(QLatin1Char(';'));
    accept();
}

// Only shows started by the program rebuild from SortOrder. A spontaneous show from the window
// system keeps the ticks the user has not yet confirmed.
void TSortOrderDlg::showEvent(QShowEvent* e) {
    if (!e->spontaneous())
        FormShow();
    QDialog::showEvent(e);
}
