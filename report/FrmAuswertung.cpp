/*
 * Builds and runs the modal "Auswertung" dialog: a period chosen by year and part or by two dates,
 * and five tabs (summary with chart, open records, implausible dates, export log, changes). open
 * and openHistory call prepare, which loads the tabs for the current period, and then run the
 * dialog. A period change sets m_start, m_end, m_description and m_tag through applyChoice or
 * setPeriod, then reloads the summary, the open records and the changes. Opening a problem stores
 * a Target in m_chosen and accepts, and the caller gets that target back. Printing and the PDF
 * both take their data from content().
 */
#include "FrmAuswertung.h"

#include "ChangeLogPage.h"
#include "Clock.h"
#include "DM_QZ3.h"
#include "ErrorApplication.h"
#include "ExportLog.h"
#include "NamedWidget.h"
#include "PrivateFile.h"
#include "Prompts.h"
#include "ScreenFit.h"
#include "SurkError.h"
#include "SurkExport.h"
#include "VELKComponents.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <optional>

namespace {

// The mask both date edits get through their Maske.
const QString kDateMask = QStringLiteral("D 10;TT.MM.JJJJ");

// Entries of the period list after the seven coarse choices.
constexpr int kFirstMonth = SurkPeriod::CoarseCount;
// Layout of CoB_Zeitraum: the coarse choices first, then twelve months, then the individual entry.
// With seven coarse choices, the months sit at 7 to 18 and kIndividual is 19.
constexpr int kIndividual = kFirstMonth + 12;

// Item data of the lists: the record to open.
constexpr int kIdRole = Qt::UserRole;
// Further data on column 0 of the tree items: the tab to open, the widget to focus and the full
// message for Text_Meldung.
constexpr int kPageRole = Qt::UserRole + 1;
constexpr int kFocusRole = Qt::UserRole + 2;
constexpr int kMessageRole = Qt::UserRole + 3;

// The label takes its name from the control, so the control must already be named. The accessible
// name is the text without the access-key & and the colon: "&Jahr:" gives "Jahr".
QLabel* labelFor(QWidget* control, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("Label_") + control->objectName());
    l->setBuddy(control);
    control->setAccessibleName(QString(text).remove(u'&').remove(u':'));
    return l;
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent) {
    auto* b = named(new QPushButton(caption, parent), name, QString(caption).remove(u'&'));
    // Enter belongs to the lists, where it opens a record.
    b->setAutoDefault(false);
    return b;
}

// Shared table setup: read-only, whole single rows, no row numbers, and Tab leaves the table
// instead of moving between cells.
QTableWidget* table(const char* name, const QString& accessible, const QStringList& headers, QWidget* parent) {
    auto* t = named(new QTableWidget(0, static_cast<int>(headers.size()), parent), name, accessible);
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setTabKeyNavigation(false);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setWordWrap(false);
    return t;
}

QTableWidgetItem* item(const QString& text, bool number = false) {
    auto* i = new QTableWidgetItem(text);
    if (number)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

// The month's name from monthName followed by the year, for the summary table's first column.
QString monthLabel(const MonthCounts& m) {
    return SurkPeriod::monthName(m.month) + u' ' + QString::number(m.year);
}

// Zero problems are worded as ready to close rather than as a count.
QString problemsText(qsizetype n) {
    if (n == 0)
        return QStringLiteral("Keine Probleme: kann abgeschlossen werden");
    return n == 1 ? QStringLiteral("1 Problem") : QStringLiteral("%1 Probleme").arg(n);
}

} // namespace

// Returns a new chart on each call, and the caller takes ownership. For each month, the three sets
// stack in the order exported, not exported, interrupted.
QChart* makeSummaryChart(const PeriodSummary& summary) {
    auto* exported = new QBarSet(QStringLiteral("Abgeschlossen und exportiert"));
    auto* notExported = new QBarSet(QStringLiteral("Abgeschlossen, nicht exportiert"));
    auto* interrupted = new QBarSet(QStringLiteral("Unterbrochen"));
    exported->setColor(QColor(0x2e, 0x7d, 0x32));
    notExported->setColor(QColor(0x15, 0x65, 0xc0));
    interrupted->setColor(QColor(0xef, 0x6c, 0x00));
    QStringList months;
    qint64 highest = 0;
    // Short month names fit below a bar; the year only when the period has more than one.
    const bool years = !summary.months.isEmpty() && summary.months.first().year != summary.months.last().year;
    for (const MonthCounts& m : summary.months) {
        *exported << static_cast<qreal>(m.exported);
        *notExported << static_cast<qreal>(m.notExported);
        *interrupted << static_cast<qreal>(m.interrupted);
        const QString name = SurkPeriod::monthName(m.month).left(3);
        // The year is reduced to two digits and zero-padded: 2005 gives "05".
        months << (years ? QStringLiteral("%1 %2").arg(name).arg(m.year % 100, 2, 10, QLatin1Char('0')) : name);
        // The tallest stack sets the upper end of the value axis.
        highest = std::max(highest, m.total());
    }
    auto* series = new QStackedBarSeries;
    series->append(exported);
    series->append(notExported);
    series->append(interrupted);

    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(QStringLiteral("Datensätze je Monat nach Status"));
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* x = new QBarCategoryAxis;
    x->append(months);
    auto* y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%d"));
    // At least 1, so an empty period still gets a valid range of 0 to 1; applyNiceNumbers then
    // rounds the top up.
    y->setRange(0, static_cast<qreal>(std::max<qint64>(highest, 1)));
    y->applyNiceNumbers();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

TFrmAuswertung::TFrmAuswertung(TDataModule_QZ3* dm, QWidget* parent) : QDialog(parent), m_dm(dm) {
    build();
    // Sets the initial period from the current year and the whole-year choice before anything is
    // loaded.
    applyChoice();
}

TFrmAuswertung::~TFrmAuswertung() = default;

TDataModule_QZ3& TFrmAuswertung::dm() const {
    // With no data module given, the global one is used. The SurkError thrown when none is
    // connected stops every load before it touches the database.
    TDataModule_QZ3* d = m_dm ? m_dm : DataModule_QZ3;
    if (!d || !d->isConnected())
        throw SurkError(QStringLiteral("Keine Verbindung zur Datenbank"));
    return *d;
}

void TFrmAuswertung::build() {
    setObjectName(QStringLiteral("FrmAuswertung"));
    setWindowTitle(QStringLiteral("Auswertung"));
    setModal(true);
    // As large as it is useful on a large screen, never larger than the screen.
    resize(screenfit::bounded(this, QSize(1200, 780)));
    auto* top = new QVBoxLayout(this);

    // The period, chosen as for the export: a year and a part of it, or two dates.
    auto* periodBox = named(new QGroupBox(QStringLiteral("Zeitraum"), this), "GroupBox_Zeitraum",
                            QStringLiteral("Zeitraum"));
    auto* grid = new QGridLayout(periodBox);
    SpinEdit_Jahr = named(new QSpinBox(periodBox), "SpinEdit_Jahr");
    SpinEdit_Jahr->setRange(1, 9999);
    // valueChanged fires when editing finishes, not for each digit, so typing 2024 does not load
    // the years 2, 20 and 202.
    SpinEdit_Jahr->setKeyboardTracking(false);
    SpinEdit_Jahr->setValue(appclock::today().year());
    CoB_Zeitraum = named(new QComboBox(periodBox), "CoB_Zeitraum");
    for (int c = 0; c < SurkPeriod::CoarseCount; ++c) {
        QString caption = QString::fromLatin1(SurkPeriod::coarse(static_cast<SurkPeriod::CoarseChoice>(c)).display);
        // The whole-year choice is captioned "Gesamtjahr" instead of its display text; the others
        // are trimmed.
        CoB_Zeitraum->addItem(c == SurkPeriod::Jahr ? QStringLiteral("Gesamtjahr") : caption.trimmed());
    }
    for (int m = 1; m <= 12; ++m)
        CoB_Zeitraum->addItem(SurkPeriod::monthName(m));
    CoB_Zeitraum->addItem(QStringLiteral("Individuell (Von – Bis)"));
    // All entries are shown without scrolling the drop-down list.
    CoB_Zeitraum->setMaxVisibleItems(CoB_Zeitraum->count());
    // The signals are not connected yet, so this default starts no load.
    CoB_Zeitraum->setCurrentIndex(SurkPeriod::Jahr);
    VELKEdit_Von = named(new TVELKEdit(periodBox), "VELKEdit_Von");
    VELKEdit_Bis = named(new TVELKEdit(periodBox), "VELKEdit_Bis");
    for (TVELKEdit* e : {VELKEdit_Von, VELKEdit_Bis}) {
        e->Maske().SetStr(kDateMask);
        // The dates can be edited only in the individual mode; see CoB_ZeitraumChange.
        e->setEnabled(false);
    }
    B_Uebernehmen = button("B_Uebernehmen", QStringLiteral("Zeitraum &übernehmen"), periodBox);
    B_Uebernehmen->setEnabled(false);
    Label_Zeitraum = named(new QLabel(periodBox), "Label_Zeitraum");
    Label_Zeitraum->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(labelFor(SpinEdit_Jahr, QStringLiteral("&Jahr:"), periodBox), 0, 0);
    grid->addWidget(SpinEdit_Jahr, 0, 1);
    grid->addWidget(labelFor(CoB_Zeitraum, QStringLiteral("&Zeitraum:"), periodBox), 0, 2);
    grid->addWidget(CoB_Zeitraum, 0, 3);
    grid->addWidget(labelFor(VELKEdit_Von, QStringLiteral("&Von:"), periodBox), 0, 4);
    grid->addWidget(VELKEdit_Von, 0, 5);
    grid->addWidget(labelFor(VELKEdit_Bis, QStringLiteral("&Bis:"), periodBox), 0, 6);
    grid->addWidget(VELKEdit_Bis, 0, 7);
    grid->addWidget(B_Uebernehmen, 0, 8);
    grid->addWidget(Label_Zeitraum, 1, 0, 1, 9);
    grid->setColumnStretch(9, 1);
    top->addWidget(periodBox);

    Tabs = named(new QTabWidget(this), "Tabs_Auswertung", QStringLiteral("Auswertung"));

    auto* summaryPage = named(new QWidget(Tabs), "TabSh_Uebersicht", QStringLiteral("Übersicht"));
    auto* summaryLayout = new QHBoxLayout(summaryPage);
    Grid_Uebersicht = table("Grid_Uebersicht", QStringLiteral("Übersicht nach Monaten"),
                            {QStringLiteral("Monat"), QStringLiteral("Abgeschl. und\nexportiert"),
                             QStringLiteral("Abgeschl., nicht\nexportiert"), QStringLiteral("Unter-\nbrochen"),
                             QStringLiteral("Gesamt")},
                            summaryPage);
    // The summary table keeps the width of its contents, and the chart beside it takes the rest.
    Grid_Uebersicht->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Grid_Uebersicht->horizontalHeader()->setStretchLastSection(false);
    Grid_Uebersicht->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    Grid_Uebersicht->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    Chart_Uebersicht = named(new QChartView(summaryPage), "Chart_Uebersicht",
                             QStringLiteral("Diagramm: Datensätze je Monat nach Status"));
    Chart_Uebersicht->setRenderHint(QPainter::Antialiasing);
    // A picture of the table beside it: no Tab stop, neither the view nor its drawing area.
    Chart_Uebersicht->setFocusPolicy(Qt::NoFocus);
    Chart_Uebersicht->viewport()->setFocusPolicy(Qt::NoFocus);
    summaryLayout->addWidget(Grid_Uebersicht);
    summaryLayout->addWidget(Chart_Uebersicht, 1);
    Tabs->addTab(summaryPage, QStringLiteral("Übersich&t"));

    auto* openPage = named(new QWidget(Tabs), "TabSh_Offen", QStringLiteral("Offene Datensätze"));
    auto* openLayout = new QVBoxLayout(openPage);
    auto* openHint = new QLabel(QStringLiteral("Unterbrochene Datensätze des Zeitraums mit allen Problemen. "
                                               "Doppelklick oder Eingabetaste öffnet den Datensatz zum Ändern."),
                                openPage);
    openHint->setWordWrap(true);
    Tree_Offen = named(new QTreeWidget(openPage), "Tree_Offen", QStringLiteral("Offene Datensätze"));
    Tree_Offen->setColumnCount(5);
    Tree_Offen->setHeaderLabels({QStringLiteral("Datensatz"), QStringLiteral("Name"),
                                 QStringLiteral("Anästhesiedatum"), QStringLiteral("Registerkarte"),
                                 QStringLiteral("Problem")});
    Tree_Offen->setSelectionMode(QAbstractItemView::SingleSelection);
    Tree_Offen->setUniformRowHeights(true);
    Tree_Offen->header()->setStretchLastSection(true);
    // The dialog filters key presses of both lists to open a record on Enter; see eventFilter.
    Tree_Offen->installEventFilter(this);
    // The chosen problem's message in full, with its line breaks, under the list.
    Text_Meldung = named(new QPlainTextEdit(openPage), "Text_Meldung");
    Text_Meldung->setReadOnly(true);
    Text_Meldung->setTabChangesFocus(true);
    // Capped at five lines of text plus 12 pixels.
    Text_Meldung->setMaximumHeight(Text_Meldung->fontMetrics().lineSpacing() * 5 + 12);
    openLayout->addWidget(openHint);
    openLayout->addWidget(Tree_Offen, 1);
    openLayout->addWidget(labelFor(Text_Meldung, QStringLiteral("&Meldung:"), openPage));
    openLayout->addWidget(Text_Meldung);
    connect(Tree_Offen, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // A child item shows its own message; a top-level item shows all of its record's messages.
        Text_Meldung->setPlainText(current ? current->data(0, kMessageRole).toString() : QString());
    });
    Tabs->addTab(openPage, QStringLiteral("&Offene Datensätze"));

    auto* datePage = named(new QWidget(Tabs), "TabSh_Datum", QStringLiteral("Unplausible Datumsangaben"));
    auto* dateLayout = new QVBoxLayout(datePage);
    auto* dateHint = new QLabel(QStringLiteral("Datensätze der ganzen Datenbank, deren Datumsangaben nicht stimmen "
                                               "können. Doppelklick oder Eingabetaste öffnet den Datensatz zum Ändern."),
                                datePage);
    dateHint->setWordWrap(true);
    Grid_Datum = table("Grid_Datum", QStringLiteral("Unplausible Datumsangaben"),
                       {QStringLiteral("Datensatz"), QStringLiteral("Name"), QStringLiteral("Geburtsdatum"),
                        QStringLiteral("Anästhesiedatum"), QStringLiteral("Status"), QStringLiteral("Problem")},
                       datePage);
    Grid_Datum->installEventFilter(this);
    dateLayout->addWidget(dateHint);
    dateLayout->addWidget(Grid_Datum, 1);
    Tabs->addTab(datePage, QStringLiteral("Unplausible D&atumsangaben"));

    auto* logPage = named(new QWidget(Tabs), "TabSh_Protokoll", QStringLiteral("Export-Protokoll"));
    auto* logLayout = new QVBoxLayout(logPage);
    Label_Protokoll = named(new QLabel(logPage), "Label_Protokoll");
    Label_Protokoll->setWordWrap(true);
    Label_Protokoll->setTextInteractionFlags(Qt::TextSelectableByMouse);
    logLayout->addWidget(Label_Protokoll);
    Grid_Protokoll = table("Grid_Protokoll", QStringLiteral("Export-Protokoll"),
                           {QStringLiteral("Zeitpunkt"), QStringLiteral("Zeitraum"), QStringLiteral("Modus"),
                            QStringLiteral("Art"), QStringLiteral("Datei"), QStringLiteral("Anzahl")},
                           logPage);
    logLayout->addWidget(Grid_Protokoll, 1);
    Tabs->addTab(logPage, QStringLiteral("&Export-Protokoll"));
    Page_Aenderungen = new ChangeLogPage(Tabs);
    Tabs->addTab(Page_Aenderungen, QStringLiteral("Ä&nderungen"));
    // The page's requests reload only the changes, through guarded like the other handlers.
    connect(Page_Aenderungen, &ChangeLogPage::reloadRequested, this,
            [this] { guarded([this] { loadChanges(); }); });
    top->addWidget(Tabs, 1);

    auto* buttons = new QHBoxLayout;
    B_Drucken = button("B_Drucken", QStringLiteral("&Drucken..."), this);
    B_Pdf = button("B_Pdf", QStringLiteral("Als &PDF speichern..."), this);
    B_Schliessen = button("B_Schliessen", QStringLiteral("&Schließen"), this);
    buttons->addWidget(B_Drucken);
    buttons->addWidget(B_Pdf);
    buttons->addStretch(1);
    buttons->addWidget(B_Schliessen);
    top->addLayout(buttons);

    // Connects a signal to a member handler that runs through guarded. The handler pointer is
    // captured by value, so it outlives this helper.
    const auto on = [this](auto* sender, auto signal, void (TFrmAuswertung::*handler)()) {
        connect(sender, signal, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    on(SpinEdit_Jahr, &QSpinBox::valueChanged, &TFrmAuswertung::SpinEdit_JahrChange);
    // The list reacts to its change, whatever made it (the keyboard, the drop-down list, an
    // automation tool); choosing the part shown again changes nothing.
    on(CoB_Zeitraum, &QComboBox::currentIndexChanged, &TFrmAuswertung::CoB_ZeitraumChange);
    on(B_Uebernehmen, &QPushButton::clicked, &TFrmAuswertung::B_UebernehmenClick);
    on(B_Drucken, &QPushButton::clicked, &TFrmAuswertung::B_DruckenClick);
    on(B_Pdf, &QPushButton::clicked, &TFrmAuswertung::B_PdfClick);
    // Closing rejects, so m_chosen stays empty and the caller opens nothing.
    connect(B_Schliessen, &QPushButton::clicked, this, &QDialog::reject);
    connect(Tree_Offen, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* i) { guarded([&] { openItem(i); }); });
    connect(Grid_Datum, &QTableWidget::cellDoubleClicked, this,
            [this](int row) { guarded([&] { openDateProblem(row); }); });
    connect(Tabs, &QTabWidget::currentChanged, this, [this] {
        // Date problems cover the whole database and are read only on the first visit after
        // prepare.
        if (Tabs->currentWidget()->objectName() == u"TabSh_Datum" && !m_datesLoaded)
            guarded([this] { loadDateProblems(); });
        // A page chosen by its access key is worked in at once: the focus goes to its list.
        const QList<QWidget*> lists = {Grid_Uebersicht, Tree_Offen, Grid_Datum, Grid_Protokoll,
                                       Page_Aenderungen->Grid_Aenderungen};
        for (QWidget* list : lists)
            if (Tabs->currentWidget()->isAncestorOf(list) && isVisible())
                list->setFocus(Qt::TabFocusReason);
    });
}

bool TFrmAuswertung::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Enter on these two lists is consumed and opens the current record; on any other widget
        // it takes the normal path.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == Tree_Offen) {
                guarded([this] { openItem(Tree_Offen->currentItem()); });
                return true;
            }
            if (watched == Grid_Datum) {
                guarded([this] { openDateProblem(Grid_Datum->currentRow()); });
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

std::optional<TFrmAuswertung::Target> TFrmAuswertung::open(const QString& einrId) {
    prepare(einrId);
    // Blocks until the dialog closes. m_chosen is set only by choose, so closing any other way
    // returns nothing.
    exec();
    return m_chosen;
}

std::optional<TFrmAuswertung::Target> TFrmAuswertung::openHistory(const QString& einrId, int recordId) {
    // Set before prepare, so the loadChanges inside prepare already reads this record's history.
    Page_Aenderungen->setRecord(recordId);
    prepare(einrId);
    // Switching to the changes tab here loads nothing more, since only the date tab loads on a
    // change.
    Tabs->setCurrentWidget(Page_Aenderungen);
    exec();
    return m_chosen;
}

void TFrmAuswertung::prepare(const QString& einrId) {
    m_einrId = einrId;
    // Each run starts without a choice and with the date problems marked unread.
    m_chosen.reset();
    m_datesLoaded = false;
    loadPeriod();
    loadExportLog();
    loadChanges();
    // The date problems are read now only if their tab is already current; otherwise they load on
    // the first visit.
    if (Tabs->currentWidget()->objectName() == u"TabSh_Datum")
        loadDateProblems();
}

void TFrmAuswertung::SpinEdit_JahrChange() {
    // In the individual mode the year is not part of the period, so changing it reloads nothing.
    if (CoB_Zeitraum->currentIndex() == kIndividual)
        return;
    applyChoice();
    loadPeriod();
    loadChanges();
}

void TFrmAuswertung::CoB_ZeitraumChange() {
    const bool individual = CoB_Zeitraum->currentIndex() == kIndividual;
    VELKEdit_Von->setEnabled(individual);
    VELKEdit_Bis->setEnabled(individual);
    B_Uebernehmen->setEnabled(individual);
    SpinEdit_Jahr->setEnabled(!individual);
    if (individual) {
        // The individual dates start from the period shown.
        VELKEdit_Von->SetText(SurkPeriod::dateText(m_start));
        VELKEdit_Bis->SetText(SurkPeriod::dateText(m_end));
        VELKEdit_Von->setFocus(Qt::OtherFocusReason);
        return;
    }
    applyChoice();
    loadPeriod();
    loadChanges();
}

void TFrmAuswertung::applyChoice() {
    const int index = CoB_Zeitraum->currentIndex();
    const int year = SpinEdit_Jahr->value();
    const QString y = QString::number(year);
    if (index >= 0 && index < SurkPeriod::CoarseCount) {
        const auto choice = static_cast<SurkPeriod::CoarseChoice>(index);
        const SurkPeriod::Coarse& c = SurkPeriod::coarse(choice);
        const SurkPeriod::Described d = SurkPeriod::describeCoarse(choice, y);
        // A coarse choice runs from the first day of its first month to the last day of its last
        // month in the chosen year.
        setPeriod(QDate(year, c.fromMonth, 1), SurkPeriod::monthEnd(year, c.toMonth), d.description, d.tag);
    } else if (index >= kFirstMonth && index < kIndividual) {
        // Turns the list index back into a month. For example, kFirstMonth + 2 gives March, from
        // 1.3. to monthEnd(year, 3). The individual entry matches neither branch and leaves the
        // period as it is.
        const int month = index - kFirstMonth + 1;
        const QDate start(year, month, 1);
        const QDate end = SurkPeriod::monthEnd(year, month);
        const SurkPeriod::Described d =
            SurkPeriod::describeRange(start, end, SurkPeriod::dateText(start), SurkPeriod::dateText(end));
        setPeriod(start, end, d.description, d.tag);
    }
}

void TFrmAuswertung::B_UebernehmenClick() {
    if (!TVELKCostomEdit::commitInputs(QList<TVELKCostomEdit*>{VELKEdit_Von, VELKEdit_Bis}))
        return;
    const QDate start = VELKEdit_Von->AsDate();
    const QDate end = VELKEdit_Bis->AsDate();
    // Only an end before the start is refused; equal dates give a one-day period.
    if (end < start) {
        prompts().info(QStringLiteral("Bis-Datum \"%1\" kleiner als Von_Datum \"%2\"!")
                           .arg(VELKEdit_Bis->Text(), VELKEdit_Von->Text()));
        return;
    }
    const SurkPeriod::Described d =
        SurkPeriod::describeRange(start, end, VELKEdit_Von->Text(), VELKEdit_Bis->Text());
    setPeriod(start, end, d.description, d.tag);
    loadPeriod();
    loadChanges();
}

void TFrmAuswertung::setPeriod(const QDate& start, const QDate& end, const QString& description,
                               const QString& tag) {
    // These four fields feed loadPeriod, loadChanges, content and the PDF file name.
    m_start = start;
    m_end = end;
    m_description = description;
    m_tag = tag;
    Label_Zeitraum->setText(QStringLiteral("Gewählter Zeitraum: ") + description);
}

void TFrmAuswertung::loadPeriod() {
    // Cleared first, so a failed read shows empty tables rather than another period's figures.
    m_summary = {};
    m_open.clear();
    // Shown empty rather than with another period's figures when reading fails.
    struct Fill {
        TFrmAuswertung* self;
        ~Fill() {
            self->fillSummary();
            self->fillOpen();
        }
    } fill{this};
    TDataModule_QZ3& d = dm();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // After a broken connection to a server, the next reading connects again.
    d.ensureConnected();
    // One snapshot transaction, so the summary and the open records see the same state of the
    // data.
    fb::Transaction tra(d.attachment(), d.snapshotOptions());
    m_summary = summarize(d.attachment(), tra, m_start, m_end);
    m_open = openRecords(d.attachment(), tra, m_start, m_end);
    tra.commit();
}

void TFrmAuswertung::fillSummary() {
    Grid_Uebersicht->setRowCount(0);
    const auto addRow = [this](const QString& label, const MonthCounts& m) {
        const int row = Grid_Uebersicht->rowCount();
        Grid_Uebersicht->insertRow(row);
        Grid_Uebersicht->setItem(row, 0, item(label));
        const qint64 values[] = {m.exported, m.notExported, m.interrupted, m.total()};
        for (int c = 0; c < 4; ++c)
            Grid_Uebersicht->setItem(row, c + 1, item(QString::number(values[c]), true));
    };
    for (const MonthCounts& m : std::as_const(m_summary.months))
        addRow(monthLabel(m), m);
    // The Summe row is always added, even when there are no months, so the bold loop below always
    // finds a last row.
    addRow(QStringLiteral("Summe"), m_summary.sum);
    QFont bold = Grid_Uebersicht->font();
    bold.setBold(true);
    for (int c = 0; c < Grid_Uebersicht->columnCount(); ++c)
        Grid_Uebersicht->item(Grid_Uebersicht->rowCount() - 1, c)->setFont(bold);

    // setChart releases the old chart without deleting it; it is deleted once the new one is in
    // place.
    QChart* old = Chart_Uebersicht->chart();
    Chart_Uebersicht->setChart(makeSummaryChart(m_summary));
    delete old;
}

void TFrmAuswertung::fillOpen() {
    Tree_Offen->clear();
    for (const OpenRecord& r : std::as_const(m_open)) {
        // "Name, Vorname", or the name alone when there is no first name.
        const QString name = r.vorname.isEmpty() ? r.name : r.name + QStringLiteral(", ") + r.vorname;
        auto* top = new QTreeWidgetItem(Tree_Offen, {QString::number(r.id), name, r.anDatum, QString(),
                                                     problemsText(r.findings.size())});
        top->setData(0, kIdRole, r.id);
        // The record opens on the tab of its first problem.
        const CheckOutcome first = r.findings.isEmpty() ? CheckOutcome{} : r.findings.first();
        top->setData(0, kPageRole, first.page);
        top->setData(0, kFocusRole, first.focus);
        QStringList messages;
        for (const CheckOutcome& f : r.findings) {
            auto* child = new QTreeWidgetItem(top, {QString(), QString(), QString(), pageCaption(f.page), findingText(f)});
            child->setData(0, kIdRole, r.id);
            child->setData(0, kPageRole, f.page);
            child->setData(0, kFocusRole, f.focus);
            // CRLF line breaks become LF for the tooltip and the message box.
            const QString message = QString(f.message).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            child->setToolTip(4, message);
            child->setData(0, kMessageRole, message);
            messages << message;
        }
        // The top-level item joins all messages with blank lines; with no findings it shows the
        // ready-to-close text.
        top->setData(0, kMessageRole, messages.isEmpty() ? problemsText(0) : messages.join(QStringLiteral("\n\n")));
    }
    Tree_Offen->expandAll();
    for (int c = 0; c < 4; ++c)
        Tree_Offen->resizeColumnToContents(c);
    if (Tree_Offen->topLevelItemCount() > 0)
        Tree_Offen->setCurrentItem(Tree_Offen->topLevelItem(0));
    // The tab caption carries the count and keeps its access key O.
    Tabs->setTabText(Tabs->indexOf(Tree_Offen->parentWidget()),
                     QStringLiteral("&Offene Datensätze (%1)").arg(m_open.size()));
}

void TFrmAuswertung::loadDateProblems() {
    // Marked before reading, so a failed read is not retried on every tab switch until the next
    // prepare.
    m_datesLoaded = true;
    Grid_Datum->setRowCount(0);
    TDataModule_QZ3& d = dm();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    d.ensureConnected();
    fb::Transaction tra(d.attachment(), d.snapshotOptions());
    // Checked against today's date across the whole database, not just the period.
    m_dateProblems = dateProblems(d.attachment(), tra, appclock::today());
    tra.commit();
    for (const DateProblem& p : std::as_const(m_dateProblems)) {
        const int row = Grid_Datum->rowCount();
        Grid_Datum->insertRow(row);
        const QString name = p.vorname.isEmpty() ? p.name : p.name + QStringLiteral(", ") + p.vorname;
        const QStringList cells = {QString::number(p.id), name, p.gebDatum, p.anDatum, p.status,
                                   p.problems.join(u' ')};
        for (int c = 0; c < cells.size(); ++c)
            Grid_Datum->setItem(row, c, item(cells[c], c == 0));
    }
    Grid_Datum->resizeColumnsToContents();
    if (Grid_Datum->rowCount() > 0)
        Grid_Datum->setCurrentCell(0, 0);
}

void TFrmAuswertung::loadExportLog() {
    Grid_Protokoll->setRowCount(0);
    Label_Protokoll->clear();
    // On a server with the department log: every workstation's runs, with their users.
    const DatabaseRights& rights = dm().rights();
    // The database log is used only when it is kept and this login may read it; only then does the
    // table get user and workstation columns.
    const bool database = rights.keepsLog && rights.readLog;
    QStringList headers = {QStringLiteral("Zeitpunkt"), QStringLiteral("Zeitraum"), QStringLiteral("Modus"),
                           QStringLiteral("Art"),       QStringLiteral("Datei"),    QStringLiteral("Anzahl")};
    if (database)
        headers << QStringLiteral("Benutzer") << QStringLiteral("Arbeitsplatz");
    Grid_Protokoll->setColumnCount(static_cast<int>(headers.size()));
    Grid_Protokoll->setHorizontalHeaderLabels(headers);
    QList<ExportLogEntry> entries;
    if (database) {
        entries = ExportLog::readDatabase(dm());
        Label_Protokoll->setText(
            entries.isEmpty()
                ? QStringLiteral("Noch kein Export im Protokoll der Datenbank.")
                : QStringLiteral(
                      "Jeder Export aller Arbeitsplätze, der eine Datei geschrieben hat, der neueste zuerst "
                      "(Protokoll der Datenbank)."));
    } else {
        // Without a log file name, the table and its label stay empty.
        if (exportLogFile.isEmpty())
            return;
        entries = ExportLog::read(exportLogFile);
        const QString file = QDir::toNativeSeparators(exportLogFile);
        QString text = entries.isEmpty()
                           ? QStringLiteral("Noch kein Export protokolliert (Protokolldatei: %1).").arg(file)
                           : QStringLiteral("Jeder Export, der eine Datei geschrieben hat, der neueste "
                                            "zuerst (Protokolldatei: %1).")
                                 .arg(file);
        // The log is kept but not readable: the text names the role that could see every
        // workstation's exports.
        if (rights.keepsLog)
            text += QStringLiteral(
                        " Die Exporte aller Arbeitsplätze im Protokoll der Datenbank lesen darf nur die "
                        "Rolle %1.")
                        .arg(DatabaseAccess::readLogNeeds());
        Label_Protokoll->setText(text);
    }
    for (const ExportLogEntry& e : std::as_const(entries)) {
        const int row = Grid_Protokoll->rowCount();
        Grid_Protokoll->insertRow(row);
        QStringList cells = {e.time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                             e.period,
                             ExportLog::modeText(e.mode),
                             ExportLog::outcomeText(e),
                             QDir::toNativeSeparators(e.fileName),
                             QString::number(e.count)};
        if (database)
            cells << e.user << e.workstation;
        for (int c = 0; c < cells.size(); ++c)
            Grid_Protokoll->setItem(row, c, item(cells[c], c == 5));
    }
    Grid_Protokoll->resizeColumnsToContents();
}

void TFrmAuswertung::loadChanges() {
    // The period description is passed as the text for the page's heading.
    Page_Aenderungen->load(dm(), m_start, m_end, m_description);
}

void TFrmAuswertung::openItem(const QTreeWidgetItem* i) {
    if (!i)
        return;
    // Child and top-level items carry the same id. A top-level item opens on its first finding's
    // tab and field.
    choose({i->data(0, kIdRole).toInt(), i->data(0, kPageRole).toString(), i->data(0, kFocusRole).toString()});
}

void TFrmAuswertung::openDateProblem(int row) {
    if (row < 0 || row >= m_dateProblems.size())
        return;
    const DateProblem& p = m_dateProblems[row];
    // The birth date when only it is wrong, otherwise the anaesthesia date.
    const bool birthOnly = std::all_of(p.problems.begin(), p.problems.end(),
                                       [](const QString& s) { return s.startsWith(QStringLiteral("Das Geburtsdatum")); });
    choose({p.id, QStringLiteral("TabSh_Stammdaten"),
            birthOnly ? QStringLiteral("DBEdit_GebDatum") : QStringLiteral("DBEdit_An_Datum1")});
}

void TFrmAuswertung::choose(const Target& target) {
    // An id of 0 or less, which toInt gives for an item without id data, opens nothing.
    if (target.id <= 0)
        return;
    m_chosen = target;
    // Accepting ends exec, so open or openHistory returns this target.
    accept();
}

ReportContent TFrmAuswertung::content() const {
    ReportContent c;
    c.facilityId = m_einrId;
    c.period = m_description;
    c.created = appclock::now();
    c.summary = m_summary;
    c.open = m_open;
    // The changes go into the report only when the last load actually read the log.
    if (Page_Aenderungen->isShown()) {
        c.changesShown = true;
        c.changesTitle = Page_Aenderungen->title();
        c.changes = Page_Aenderungen->entries();
    }
    // The chart drawn anew at a size for paper, whatever the window's size.
    QChartView view(makeSummaryChart(m_summary));
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(900, 400);
    c.chart = view.grab().toImage();
    return c;
}

void TFrmAuswertung::B_DruckenClick() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(QStringLiteral("SURK QZ3 – Auswertung"));
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Auswertung drucken"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Printed into a file (the dialog's "print to file"), the report is the user's alone.
    const QString file = printer.outputFileName();
    // The guard lives until the function returns, so it covers printReport. restrict is applied to
    // the file afterwards, only when printing went to a file.
    std::optional<PrivateFile::OwnerOnlyUmask> ownerOnly;
    if (!file.isEmpty())
        ownerOnly.emplace();
    printReport(printer, content());
    if (!file.isEmpty())
        PrivateFile::restrict(file);
}

void TFrmAuswertung::B_PdfClick() {
    const QString preset = QDir(QDir::homePath())
                               .filePath(QStringLiteral("SURK_QZ3-Auswertung-%1.pdf").arg(SurkPeriod::fileNamePart(m_tag)));
    QString file = prompts().saveFileName(QStringLiteral("Auswertung als PDF speichern"), preset,
                                          QStringLiteral("PDF-Datei (*.pdf);;Alle Dateien (*)"));
    if (file.isEmpty())
        return;
    // Made absolute before the existence check, so the check and the write use the same path.
    file = SurkExport::absoluteFileName(file);
    if (QFileInfo::exists(file) &&
        !prompts().ask(QStringLiteral("Die Datei \r\n\r\n\"%1\"\r\n\r\nexistiert bereits! \r\n"
                                      "Soll die Datei überschrieben werden?")
                           .arg(QDir::toNativeSeparators(file))))
        return;
    writeReportPdf(file, content());
    prompts().info(QStringLiteral("Die Auswertung wurde gespeichert:\r\n\r\n%1").arg(QDir::toNativeSeparators(file)));
}
