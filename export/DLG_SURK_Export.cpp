/*
 * Lets the user choose the period and options for the SURK export, and then runs the export. build
 * creates every control and connects each handler through guarded, so an error in a handler ends
 * that handler with its message. The period can be set three ways. A coarse radio button together
 * with the year goes to coarseClick. The month lists and the year change go through
 * B_ZeitraumOKClick to applyRange. The individual date fields go to applyIndividual. Every route
 * ends in m_periodStart, m_periodEnd, the description in Edit_Zeitraum and m_periodTag, and the
 * tag rewrites the file name. B_ExportClick turns the dialog's state into exporter parameters and
 * hands the dialog to the exporter as its progress target, which start, step, setPosition and
 * finish show.
 */
#include "DLG_SURK_Export.h"

#include "Clock.h"
#include "DM_QZ3.h"
#include "ErrorApplication.h"
#include "ExportLog.h"
#include "NamedWidget.h"
#include "Prompts.h"
#include "SurkError.h"
#include "VELKComponents.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace {

// The mask is given to every date field, both the read-only fine fields and the individual ones,
// so they all show and parse the same format.
const QString kDateMask = QStringLiteral("D 10;TT.MM.JJJJ");

QString twoDigits(int n) {
    // Pads to two digits with a leading zero, so 3 gives "03" and 12 gives "12".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A label whose text names the control for keyboard users and screen readers.
QLabel* labelFor(QWidget* control, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // The label's name is built from the control's object name, so the control must be named
    // first; SpinEdit_Jahr gives Label_SpinEdit_Jahr.
    l->setObjectName(QStringLiteral("Label_") + control->objectName());
    l->setBuddy(control);
    control->setAccessibleName(text);
    return l;
}

} // namespace

TSURK_Export_Dlg::TSURK_Export_Dlg(TDataModule_QZ3* dm, QWidget* parent) : QDialog(parent), m_dm(dm) {
    build();
    // Until a period is chosen, start and end both hold 1 January of year 1.
    m_periodStart = m_periodEnd = QDate(1, 1, 1);
}

TSURK_Export_Dlg::~TSURK_Export_Dlg() = default;

void TSURK_Export_Dlg::build() {
    setObjectName(QStringLiteral("SURK_Export_Dlg"));
    setWindowTitle(QStringLiteral("Festlegung der Parameter für den SURK-Export"));
    setModal(true);

    auto* top = new QVBoxLayout(this);

    // Coarse choice
    GroupBox_Grob = named(new QGroupBox(QStringLiteral("Zeitraum (grobe Festlegung)"), this),
                          QStringLiteral("GroupBox_Grob"));
    auto* grob = new QGridLayout(GroupBox_Grob);
    m_coarseGroup = new QButtonGroup(this);
    // Each coarse button joins the exclusive group m_coarseGroup, which B_RB_ResetClick clears,
    // and takes the given grid cell.
    const auto radio = [&](QRadioButton*& rb, const char* name, const char* caption, int row, int col) {
        rb = named(new QRadioButton(QString::fromUtf8(caption), GroupBox_Grob), QString::fromLatin1(name));
        rb->setAccessibleName(rb->text());
        m_coarseGroup->addButton(rb);
        grob->addWidget(rb, row, col);
    };
    radio(RB_1Quartal, "RB_1Quartal", "1.Quartal", 0, 0);
    radio(RB_2Quartal, "RB_2Quartal", "2.Quartal", 1, 0);
    radio(RB_3Quartal, "RB_3Quartal", "3.Quartal", 2, 0);
    radio(RB_4Quartal, "RB_4Quartal", "4.Quartal", 3, 0);
    radio(RB_1Halbjahr, "RB_1Halbjahr", "1.Halbjahr", 0, 1);
    radio(RB_2Halbjahr, "RB_2Halbjahr", "2.Halbjahr", 1, 1);
    radio(RB_Jahr, "RB_Jahr", "Gesamtjahr", 2, 1);
    SpinEdit_Jahr = named(new QSpinBox(GroupBox_Grob), QStringLiteral("SpinEdit_Jahr"));
    SpinEdit_Jahr->setRange(1, 9999);
    // The year change runs for the year as finally typed, not for each digit on the way.
    SpinEdit_Jahr->setKeyboardTracking(false);
    // The year is set before any handler is connected, so this first value runs no year change.
    SpinEdit_Jahr->setValue(appclock::today().year());
    grob->addWidget(labelFor(SpinEdit_Jahr, QStringLiteral("Jahr"), GroupBox_Grob), 0, 2);
    grob->addWidget(SpinEdit_Jahr, 1, 2);
    B_RB_Reset = named(new QPushButton(QStringLiteral("Auswahl aufheben"), GroupBox_Grob),
                       QStringLiteral("B_RB_Reset"));
    B_RB_Reset->setAccessibleName(B_RB_Reset->text());
    grob->addWidget(B_RB_Reset, 3, 2);
    top->addWidget(GroupBox_Grob);

    // Fine choice by months
    GroupBox_Fein = named(new QGroupBox(QStringLiteral("Zeitraum (feine Festlegung)"), this),
                          QStringLiteral("GroupBox_Fein"));
    auto* fein = new QGridLayout(GroupBox_Fein);
    const auto monthList = [&](const char* name) {
        auto* cb = named(new QComboBox(GroupBox_Fein), QString::fromLatin1(name));
        cb->setEditable(false);
        for (int m = 1; m <= 12; ++m)
            cb->addItem(SurkPeriod::monthName(m));
        cb->setMaxVisibleItems(12);
        // Index -1 leaves the list blank; the month handlers return early for it, because it gives
        // month 0.
        cb->setCurrentIndex(-1);
        return cb;
    };
    const auto dateEdit = [&](const char* name, QWidget* parent) {
        auto* e = named(new TVELKEdit(parent), QString::fromLatin1(name));
        e->Maske().SetStr(kDateMask);
        return e;
    };
    CB_Von = monthList("CB_Von");
    CB_Bis = monthList("CB_Bis");
    LeiEdit_Von = dateEdit("LeiEdit_Von", GroupBox_Fein);
    LeiEdit_Bis = dateEdit("LeiEdit_Bis", GroupBox_Fein);
    // The fine date fields take no input: they are filled only by the code for the coarse choice,
    // the month lists and the year change.
    for (TVELKEdit* e : {LeiEdit_Von, LeiEdit_Bis}) {
        e->SetReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    fein->addWidget(labelFor(CB_Von, QStringLiteral("Von Anfang:"), GroupBox_Fein), 0, 0);
    fein->addWidget(CB_Von, 0, 1);
    fein->addWidget(LeiEdit_Von, 0, 2);
    fein->addWidget(labelFor(CB_Bis, QStringLiteral("Bis Ende:"), GroupBox_Fein), 1, 0);
    fein->addWidget(CB_Bis, 1, 1);
    fein->addWidget(LeiEdit_Bis, 1, 2);
    LeiEdit_Von->setAccessibleName(QStringLiteral("Von Anfang:"));
    LeiEdit_Bis->setAccessibleName(QStringLiteral("Bis Ende:"));
    B_ZeitraumOK = named(new QPushButton(QStringLiteral("Zeitraum übernehmen"), GroupBox_Fein),
                         QStringLiteral("B_ZeitraumOK"));
    B_ZeitraumOK->setAccessibleName(B_ZeitraumOK->text());
    // Hidden, but B_ZeitraumOKClick is still called directly by the month-list and year handlers.
    B_ZeitraumOK->setVisible(false);
    fein->addWidget(B_ZeitraumOK, 2, 2);
    Edit_Zeitraum = named(new QLineEdit(GroupBox_Fein), QStringLiteral("Edit_Zeitraum"));
    Edit_Zeitraum->setReadOnly(true);
    Edit_Zeitraum->setMinimumWidth(380);
    fein->addWidget(labelFor(Edit_Zeitraum, QStringLiteral("Gewählter Zeitraum"), GroupBox_Fein), 3, 0);
    fein->addWidget(Edit_Zeitraum, 3, 1, 1, 2);
    top->addWidget(GroupBox_Fein);

    // Individual dates
    GroupBox_Individ = named(new QGroupBox(QStringLiteral("Individuelle Festlegung"), this),
                             QStringLiteral("GroupBox_Individ"));
    auto* indiv = new QGridLayout(GroupBox_Individ);
    VELKEdit_Von = dateEdit("VELKEdit_Von", GroupBox_Individ);
    VELKEdit_Bis = dateEdit("VELKEdit_Bis", GroupBox_Individ);
    indiv->addWidget(labelFor(VELKEdit_Von, QStringLiteral("Von:"), GroupBox_Individ), 0, 0);
    indiv->addWidget(VELKEdit_Von, 0, 1);
    indiv->addWidget(labelFor(VELKEdit_Bis, QStringLiteral("Bis:"), GroupBox_Individ), 1, 0);
    indiv->addWidget(VELKEdit_Bis, 1, 1);
    Button_Freischalten =
        named(new QPushButton(QStringLiteral("<== Individ. Festlegung freischalten"), GroupBox_Individ),
              QStringLiteral("Button_Freischalten"));
    Button_Freischalten->setAccessibleName(Button_Freischalten->text());
    indiv->addWidget(Button_Freischalten, 0, 2);
    B_ZeitraumOK_2 = named(new QPushButton(QStringLiteral("Zeitraum übernehmen"), GroupBox_Individ),
                           QStringLiteral("B_ZeitraumOK_2"));
    B_ZeitraumOK_2->setAccessibleName(B_ZeitraumOK_2->text());
    indiv->addWidget(B_ZeitraumOK_2, 1, 2);
    top->addWidget(GroupBox_Individ);

    // Export mode
    GroupBox_ExpModus =
        named(new QGroupBox(QStringLiteral("Export-Modus für die Datensätze im gewählten Zeitraum:"), this),
              QStringLiteral("GroupBox_ExpModus"));
    auto* modus = new QVBoxLayout(GroupBox_ExpModus);
    const auto modeButton = [&](const char* name, const char* caption) {
        auto* rb =
            named(new QRadioButton(QString::fromUtf8(caption), GroupBox_ExpModus), QString::fromLatin1(name));
        rb->setAccessibleName(rb->text());
        modus->addWidget(rb);
        return rb;
    };
    RB_Exp_NoneExport =
        modeButton("RB_Exp_NoneExport", "Export der Datensätze, die bislang noch NICHT exportiert wurden.");
    RB_Exp_AllExport = modeButton(
        "RB_Exp_AllExport", "Export ALLER Datensätze (d.h. sowohl exportierte, als auch nicht exportierte)");
    RB_Exp_IsExport =
        modeButton("RB_Exp_IsExport", "Nur Export der Datensätze, die bereits exportiert wurden.");
    RB_Exp_NoneExport->setChecked(true);
    top->addWidget(GroupBox_ExpModus);

    // File, test run, start
    auto* fileRow = new QHBoxLayout;
    // A file name may hold any character but a control character (a pasted line break).
    auto* fileName = new TVELKEdit(this);
    // With trimming off, leading and trailing spaces of a file name are kept as typed.
    fileName->SetAutoTrim(false);
    fileName->SetText(QDir::homePath() + QStringLiteral("/SURK_Exp.Txt"));
    Edit_Exp_F_Name = named(static_cast<QLineEdit*>(fileName), QStringLiteral("Edit_Exp_F_Name"));
    fileRow->addWidget(labelFor(Edit_Exp_F_Name, QStringLiteral("Export-Datei:"), this));
    fileRow->addWidget(Edit_Exp_F_Name, 1);
    B_Browser = named(new QPushButton(QStringLiteral("Auswahl..."), this), QStringLiteral("B_Browser"));
    B_Browser->setAccessibleName(B_Browser->text());
    fileRow->addWidget(B_Browser);
    top->addLayout(fileRow);

    CB_Testlauf =
        named(new QCheckBox(
                  QStringLiteral(
                      "Nur Testlauf: D.h. exportierte Datensätze werden nicht als exportiert registriert!"),
                  this),
              QStringLiteral("CB_Testlauf"));
    CB_Testlauf->setAccessibleName(CB_Testlauf->text());
    // Test runs are the default; CB_TestlaufClick at the end of build colours the box red to
    // match.
    CB_Testlauf->setChecked(true);
    top->addWidget(CB_Testlauf);

    B_Export =
        named(new QPushButton(QStringLiteral("Erstelle Export-Datei"), this), QStringLiteral("B_Export"));
    B_Export->setAccessibleName(B_Export->text());
    B_Export->setAutoDefault(false);

    // The progress shows beside the start button in room the row always keeps for it, so the
    // dialog neither grows while it shows nor keeps an empty strip afterwards.
    Label_ProgressBar = named(new QLabel(this), QStringLiteral("Label_ProgressBar"));
    ProgressBar1 = named(new QProgressBar(this), QStringLiteral("ProgressBar1"));
    Label_ProgressBar->setBuddy(ProgressBar1);
    // The label is made as wide as the wider of the two captions, so switching between them never
    // shifts the bar.
    int captionWidth = 0;
    for (const QString& caption : {SurkExport::writingCaption(), SurkExport::registeringCaption()})
        captionWidth = std::max(captionWidth, Label_ProgressBar->fontMetrics().horizontalAdvance(caption));
    Label_ProgressBar->setMinimumWidth(captionWidth);
    for (QWidget* w : {static_cast<QWidget*>(Label_ProgressBar), static_cast<QWidget*>(ProgressBar1)}) {
        QSizePolicy policy = w->sizePolicy();
        // Hidden widgets that keep their size leave the row's room reserved, so showing the
        // progress never resizes the dialog.
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
        w->setVisible(false);
    }
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(B_Export);
    runRow->addWidget(Label_ProgressBar);
    runRow->addWidget(ProgressBar1, 1);
    top->addLayout(runRow);

    // Never shown: the window's close button and Escape close the dialog.
    OKBtn = named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("OKBtn"), QStringLiteral("OK"));
    CancelBtn = named(new QPushButton(QStringLiteral("Abbrechen"), this), QStringLiteral("CancelBtn"),
                      QStringLiteral("Abbrechen"));
    for (QPushButton* b : {OKBtn, CancelBtn}) {
        b->setVisible(false);
        b->setAutoDefault(false);
    }
    // No push button takes Return as the default button while a date is typed.
    for (QPushButton* b : {B_RB_Reset, B_ZeitraumOK, Button_Freischalten, B_ZeitraumOK_2, B_Browser})
        b->setAutoDefault(false);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    const QList<QWidget*> tabOrder = {
        RB_1Quartal,    RB_2Quartal,       RB_3Quartal,      RB_4Quartal,     RB_1Halbjahr,
        RB_2Halbjahr,   RB_Jahr,           SpinEdit_Jahr,    B_RB_Reset,      CB_Von,
        CB_Bis,         Edit_Zeitraum,     VELKEdit_Von,     VELKEdit_Bis,    Button_Freischalten,
        B_ZeitraumOK_2, RB_Exp_NoneExport, RB_Exp_AllExport, RB_Exp_IsExport, Edit_Exp_F_Name,
        B_Browser,      CB_Testlauf,       B_Export};
    // Each call places a control after the one before it, so the whole list becomes one chain in
    // this order.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // Handlers run through the general error display, so a date the mask cannot convert
    // ends the handler with its message instead of escaping into Qt.
    const auto on = [this](auto* sender, auto signal, void (TSURK_Export_Dlg::*handler)()) {
        // The handler's member pointer is captured by value; guarded runs it, so a thrown error
        // shows its message instead of leaving the slot.
        connect(sender, signal, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    // A choice takes effect whatever made it: the mouse, a key, a screen reader's action or
    // the program. The program's own settings of the month lists run no handler.
    const std::pair<QRadioButton*, void (TSURK_Export_Dlg::*)()> coarse[] = {
        {RB_1Quartal, &TSURK_Export_Dlg::RB_1QuartalClick},
        {RB_2Quartal, &TSURK_Export_Dlg::RB_2QuartalClick},
        {RB_3Quartal, &TSURK_Export_Dlg::RB_3QuartalClick},
        {RB_4Quartal, &TSURK_Export_Dlg::RB_4QuartalClick},
        {RB_1Halbjahr, &TSURK_Export_Dlg::RB_1HalbjahrClick},
        {RB_2Halbjahr, &TSURK_Export_Dlg::RB_2HalbjahrClick},
        {RB_Jahr, &TSURK_Export_Dlg::RB_JahrClick},
    };
    for (const auto& [button, handler] : coarse) {
        // Init-captures: clang before 16 cannot capture a structured binding by name.
        connect(button, &QRadioButton::toggled, this, [this, handler = handler](bool on) {
            if (on)
                guarded([&] { (this->*handler)(); });
        });
        // A click on the choice already made applies it again (a typed file name gives way to
        // the default name again); a click that makes the choice has run it by the toggle.
        connect(button, &QRadioButton::pressed, this,
                [this, b = button] { m_pressedChosen = b->isChecked() ? b : nullptr; });
        connect(button, &QRadioButton::clicked, this, [this, handler = handler, b = button] {
            if (m_pressedChosen != b)
                return;
            m_pressedChosen = nullptr;
            guarded([&] { (this->*handler)(); });
        });
    }
    // With keyboard tracking off, valueChanged fires once the typing is finished, not for each
    // digit.
    on(SpinEdit_Jahr, &QSpinBox::valueChanged, &TSURK_Export_Dlg::SpinEdit_JahrChange);
    // A month list reacts to its change; the month already shown, chosen again from the list,
    // is applied by its activation (which follows a change at once, and is then passed over).
    for (const auto& [list, handler] : {std::pair{CB_Von, &TSURK_Export_Dlg::CB_VonChange},
                                        std::pair{CB_Bis, &TSURK_Export_Dlg::CB_BisChange}}) {
        connect(list, &QComboBox::currentIndexChanged, this, [this, list = list, handler = handler] {
            m_monthChanged = list;
            // The mark is cleared by a zero-delay timer once the current event has been handled,
            // so only an activated signal from the same selection finds it and is skipped.
            // Choosing the month already shown changes nothing, so no mark is set and activated
            // runs the handler.
            QTimer::singleShot(0, this, [this] { m_monthChanged = nullptr; });
            guarded([&] { (this->*handler)(); });
        });
        connect(list, &QComboBox::activated, this, [this, list = list, handler = handler] {
            if (m_monthChanged == list) {
                m_monthChanged = nullptr;
                return;
            }
            guarded([&] { (this->*handler)(); });
        });
    }
    on(B_RB_Reset, &QPushButton::clicked, &TSURK_Export_Dlg::B_RB_ResetClick);
    on(Button_Freischalten, &QPushButton::clicked, &TSURK_Export_Dlg::Button_FreischaltenClick);
    on(B_ZeitraumOK, &QPushButton::clicked, &TSURK_Export_Dlg::B_ZeitraumOKClick);
    on(B_ZeitraumOK_2, &QPushButton::clicked, &TSURK_Export_Dlg::B_ZeitraumOK_2Click);
    on(VELKEdit_Von, &TVELKEdit::exited, &TSURK_Export_Dlg::VELKEdit_VonExit);
    on(VELKEdit_Bis, &TVELKEdit::exited, &TSURK_Export_Dlg::VELKEdit_BisExit);
    on(B_Export, &QPushButton::clicked, &TSURK_Export_Dlg::B_ExportClick);
    on(B_Browser, &QPushButton::clicked, &TSURK_Export_Dlg::B_BrowserClick);
    on(CB_Testlauf, &QCheckBox::toggled, &TSURK_Export_Dlg::CB_TestlaufClick);

    CB_TestlaufClick();
    setCoarseEnabled(false, false, false);
}

void TSURK_Export_Dlg::prepare(int year, const QString& einrId) {
    // setValue with an equal value emits nothing, so the check only avoids a call that would do
    // nothing.
    if (SpinEdit_Jahr->value() != year)
        SpinEdit_Jahr->setValue(year); // runs the year change
    m_einrId = einrId;
}

void TSURK_Export_Dlg::open(int year, const QString& einrId) {
    prepare(year, einrId);
    exec();
}

void TSURK_Export_Dlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only a show that the program asks for, through show or exec, runs FormShow; a spontaneous
    // show from the window system does not.
    if (!e->spontaneous())
        guarded([this] { FormShow(); });
}

void TSURK_Export_Dlg::FormShow() {
    // Checking it runs its handler.
    if (!RB_Jahr->isChecked())
        RB_Jahr->setChecked(true);
}

QString TSURK_Export_Dlg::yearText() const {
    return QString::number(SpinEdit_Jahr->value());
}

QRadioButton* TSURK_Export_Dlg::coarseButton(SurkPeriod::CoarseChoice choice) const {
    // The order must match the order of the CoarseChoice values, because the enum value is used as
    // the index.
    const std::array<QRadioButton*, SurkPeriod::CoarseCount> buttons = {
        RB_1Quartal, RB_2Quartal, RB_3Quartal, RB_4Quartal, RB_1Halbjahr, RB_2Halbjahr, RB_Jahr};
    return buttons[static_cast<std::size_t>(choice)];
}

void TSURK_Export_Dlg::setCoarseEnabled(bool fineLists, bool fineButton, bool individual) {
    CB_Von->setEnabled(fineLists);
    CB_Bis->setEnabled(fineLists);
    // The fine date fields stay disabled in every state; they only display dates.
    LeiEdit_Von->setEnabled(false);
    LeiEdit_Bis->setEnabled(false);
    B_ZeitraumOK->setEnabled(fineButton);
    VELKEdit_Von->setEnabled(individual);
    VELKEdit_Bis->setEnabled(individual);
    B_ZeitraumOK_2->setEnabled(individual);
}

void TSURK_Export_Dlg::setPeriodTag(const QString& tag) {
    m_periodTag = tag;
    // The current file name is passed in, so the new default name is built from it and from the
    // facility id and the tag.
    Edit_Exp_F_Name->setText(SurkPeriod::defaultFileName(Edit_Exp_F_Name->text(), m_einrId, tag));
}

void TSURK_Export_Dlg::coarseClick(SurkPeriod::CoarseChoice choice) {
    const SurkPeriod::Coarse& c = SurkPeriod::coarse(choice);
    const int year = SpinEdit_Jahr->value();
    const QString y = yearText();
    // The period runs from the 1st of the first month to the last day of the last month, found by
    // monthEnd.
    m_periodStart = QDate(year, c.fromMonth, 1);
    m_periodEnd = SurkPeriod::monthEnd(year, c.toMonth);

    LeiEdit_Von->SetDate(m_periodStart);
    LeiEdit_Bis->SetDate(m_periodEnd);
    // The lists count from 0 and the months from 1, hence the minus one; setMonths blocks their
    // signals, so no month handler runs.
    setMonths(c.fromMonth - 1, c.toMonth - 1);

    const SurkPeriod::Described d = SurkPeriod::describeCoarse(choice, y);
    Edit_Zeitraum->setText(d.description);
    setPeriodTag(d.tag);

    // After a coarse choice all fine and individual controls are disabled; the individual fields
    // are still filled below to show the same period.
    setCoarseEnabled(false, false, false);
    VELKEdit_Von->SetDate(m_periodStart);
    VELKEdit_Bis->SetDate(m_periodEnd);
}

void TSURK_Export_Dlg::applyRange(TVELKEdit* from, TVELKEdit* to, bool fine) {
    m_periodStart = from->AsDate();
    m_periodEnd = to->AsDate();
    // A reversed range shows a message and clears the description; the file name and the tag stay
    // as they were.
    if (m_periodEnd < m_periodStart) {
        prompts().info(
            QStringLiteral("Bis-Datum \"%1\" kleiner als Von_Datum \"%2\"!").arg(to->Text(), from->Text()));
        Edit_Zeitraum->clear();
        return;
    }
    // Only a fine range is copied into the individual fields; an individual range leaves the fine
    // fields as they are.
    if (fine) {
        VELKEdit_Von->SetDate(m_periodStart);
        VELKEdit_Bis->SetDate(m_periodEnd);
    }
    const SurkPeriod::Described d =
        SurkPeriod::describeRange(m_periodStart, m_periodEnd, from->Text(), to->Text());
    Edit_Zeitraum->setText(d.description);
    setPeriodTag(d.tag);
}

void TSURK_Export_Dlg::B_ZeitraumOKClick() {
    applyRange(LeiEdit_Von, LeiEdit_Bis, true);
}

void TSURK_Export_Dlg::B_ZeitraumOK_2Click() {
    // If committing the fields ran applyIndividual, the counter has moved and the period is not
    // applied a second time, which also avoids a second message for a reversed range.
    const int applied = m_individualApplied;
    if (!commitDateFields())
        return;
    // Leaving the field in focus has applied the period already.
    if (m_individualApplied == applied)
        applyIndividual();
}

void TSURK_Export_Dlg::applyIndividual() {
    // Counts the applications, so B_ZeitraumOK_2Click can tell whether committing the fields
    // already applied the period.
    ++m_individualApplied;
    applyRange(VELKEdit_Von, VELKEdit_Bis, false);
}

bool TSURK_Export_Dlg::commitDateFields() {
    return TVELKCostomEdit::commitInputs(QList<TVELKCostomEdit*>{VELKEdit_Von, VELKEdit_Bis});
}

void TSURK_Export_Dlg::setFineEnd(int month) {
    // month counts from 1; monthEnd gives that month's last day in the chosen year.
    LeiEdit_Bis->SetDate(SurkPeriod::monthEnd(SpinEdit_Jahr->value(), month));
}

void TSURK_Export_Dlg::setMonths(int from, int to) {
    const QSignalBlocker blockFrom(CB_Von);
    const QSignalBlocker blockTo(CB_Bis);
    // from -2 leaves CB_Von as it is, -1 blanks it, and to is always set. The blockers lift when
    // the function returns.
    if (from >= -1)
        CB_Von->setCurrentIndex(from);
    CB_Bis->setCurrentIndex(to);
}

void TSURK_Export_Dlg::CB_VonChange() {
    const int m = CB_Von->currentIndex() + 1;
    if (m < 1)
        return;
    // Builds "01.MM." followed by the year, so March gives "01.03." and the year from the spin
    // box.
    LeiEdit_Von->SetText(QStringLiteral("01.") + twoDigits(m) + u'.' + yearText());
    // A new start month also moves the end list to the same month, so picking June gives a period
    // from the 1st to the last day of June until CB_Bis is changed.
    setMonths(-2, m - 1);
    setFineEnd(m);
    B_ZeitraumOKClick();
}

void TSURK_Export_Dlg::CB_BisChange() {
    const int m = CB_Bis->currentIndex() + 1;
    if (m < 1)
        return;
    // Only the end moves; the start field keeps the value it has.
    setFineEnd(m);
    B_ZeitraumOKClick();
}

void TSURK_Export_Dlg::SpinEdit_JahrChange() {
    // A checked coarse button is applied again for the new year, and the fine fields are then left
    // alone.
    for (int c = 0; c < SurkPeriod::CoarseCount; ++c) {
        const auto choice = static_cast<SurkPeriod::CoarseChoice>(c);
        if (coarseButton(choice)->isChecked()) {
            coarseClick(choice);
            return;
        }
    }
    m_periodStart = LeiEdit_Von->AsDate();
    m_periodEnd = LeiEdit_Bis->AsDate();
    // A period that spans two years is left unchanged and is not applied again.
    if (m_periodStart.year() != m_periodEnd.year())
        return;
    // Day and month move to the new year. A period that ends on a month's last day ends on
    // that month's last day in the new year too, so February keeps or gains its 29th.
    const int year = SpinEdit_Jahr->value();
    LeiEdit_Von->SetText(SurkPeriod::dateText(SurkPeriod::inYear(m_periodStart, year, false)));
    LeiEdit_Bis->SetText(SurkPeriod::dateText(SurkPeriod::inYear(m_periodEnd, year, true)));
    B_ZeitraumOKClick();
}

void TSURK_Export_Dlg::B_RB_ResetClick() {
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while clearing. Unchecking emits only toggled(false), which the handlers ignore.
    m_coarseGroup->setExclusive(false);
    for (QAbstractButton* b : m_coarseGroup->buttons())
        b->setChecked(false);
    m_coarseGroup->setExclusive(true);
    // Makes the month lists and the hidden fine button usable and keeps the individual fields
    // disabled.
    setCoarseEnabled(true, true, false);
}

void TSURK_Export_Dlg::Button_FreischaltenClick() {
    B_RB_ResetClick();
    VELKEdit_Von->setEnabled(true);
    VELKEdit_Bis->setEnabled(true);
    B_ZeitraumOK_2->setEnabled(true);
    // Clears the fine fields and blanks both lists; m_periodStart and m_periodEnd keep their
    // values until a new period is applied.
    LeiEdit_Von->SetText(QString());
    LeiEdit_Bis->SetText(QString());
    setMonths(-1, -1);
    B_ZeitraumOK->setEnabled(false);
}

void TSURK_Export_Dlg::CB_TestlaufClick() {
    QPalette p = CB_Testlauf->palette();
    const QPalette normal = palette();
    // The box turns red when checked and goes back to the dialog palette's colours when unchecked.
    const QColor colour = CB_Testlauf->isChecked() ? QColor(Qt::red) : normal.color(QPalette::WindowText);
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText,
               CB_Testlauf->isChecked() ? QColor(Qt::red) : normal.color(QPalette::ButtonText));
    CB_Testlauf->setPalette(p);
}

void TSURK_Export_Dlg::B_BrowserClick() {
    // The dialog opens where the export would write: a bare name in the home folder.
    const QString current = SurkExport::absoluteFileName(Edit_Exp_F_Name->text());
    const QString chosen = prompts().saveFileName(
        QStringLiteral("Export-Datei"), current,
        QStringLiteral("Text-Datei (*.Txt);;Daten-Datei (*.Dat);;csv-Datei (*.csv);;Alle Dateien (*.*)"));
    // A cancelled file dialog returns an empty name, so the field is kept.
    if (!chosen.isEmpty())
        Edit_Exp_F_Name->setText(chosen);
}

void TSURK_Export_Dlg::B_ExportClick() {
    // A date typed into an individual field counts only once its leave check has passed.
    if (!commitDateFields())
        return;
    TSurkExporter::Params p;
    p.start = m_periodStart;
    p.end = m_periodEnd;
    // If neither the first nor the third mode is checked, all records are exported.
    p.mode = RB_Exp_NoneExport->isChecked() ? TExportMode::NoneExport
             : RB_Exp_IsExport->isChecked() ? TExportMode::IsExport
                                            : TExportMode::AllExport;
    p.fileName = Edit_Exp_F_Name->text();
    p.testRun = CB_Testlauf->isChecked();

    // Without a data module of its own, the dialog uses the global one; if there is none, the
    // error reaches the user through guarded.
    TDataModule_QZ3* dm = m_dm ? m_dm : DataModule_QZ3;
    if (!dm)
        throw SurkError(QStringLiteral("Keine Verbindung zur Datenbank"));
    TSurkExporter exporter(*dm);
    exporter.setProgress(this);
    if (writeLine)
        exporter.writeLine = writeLine;
    // aroundStatement wraps the exporter's own statement function, which is captured at this
    // point, so it can run code before and after calling it, or skip it.
    if (aroundStatement)
        exporter.executeStatement =
            [this, normal = exporter.executeStatement](const SurkExport::RegistrationStatement& st) {
                aroundStatement(st, normal);
            };
    // An error thrown by the run ends the handler before any log is written, so only completed
    // runs are logged.
    const TSurkExporter::Result result = exporter.run(p);
    if (!exportLogFile.isEmpty())
        ExportLog::record(exportLogFile, p, result, Edit_Zeitraum->text());
    // A database with the department log keeps the runs of every workstation.
    if (dm->rights().keepsLog)
        ExportLog::recordInDatabase(*dm, p, result, Edit_Zeitraum->text());
}

void TSURK_Export_Dlg::refuseRealRun(const QString& why) {
    // A non-empty reason forces a test run and locks the box, showing the reason as its tooltip;
    // an empty reason unlocks it and clears the tooltip but leaves it checked.
    if (!why.isEmpty())
        CB_Testlauf->setChecked(true);
    CB_Testlauf->setEnabled(why.isEmpty());
    CB_Testlauf->setToolTip(why);
}

void TSURK_Export_Dlg::start(const QString& caption, int maximum) {
    Label_ProgressBar->setText(caption);
    ProgressBar1->setRange(0, maximum);
    ProgressBar1->setValue(0);
    Label_ProgressBar->setVisible(true);
    ProgressBar1->setVisible(true);
    // Paints at once, so the caption and the empty bar appear before the first step arrives.
    paintProgress(true);
}

void TSURK_Export_Dlg::step() {
    // Each step adds one; setRange above sets the maximum.
    ProgressBar1->setValue(ProgressBar1->value() + 1);
    paintProgress(false);
}

void TSURK_Export_Dlg::setPosition(int position) {
    ProgressBar1->setValue(position);
    paintProgress(false);
}

void TSURK_Export_Dlg::paintProgress(bool now) {
    // The run holds the event loop; letting it paint (and nothing the user does, which waits
    // until the run is over) a few times a second keeps the progress visible.
    if (!now && m_paintClock.isValid() && m_paintClock.elapsed() < 100)
        return;
    m_paintClock.start();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TSURK_Export_Dlg::finish() {
    // Both stay hidden with their room kept, so the row's layout does not change.
    Label_ProgressBar->setVisible(false);
    ProgressBar1->setVisible(false);
}
