/*
 * Builds the face shared by the splash window and the about box, and the splash window that shows
 * it at start-up. makeVelkFace stacks a white panel of fixed size, with a picture painted in code
 * and two short lines, above five wrapped bold notices on an orange background. TSplashScreen puts
 * that face in a frameless window that stays on top and starts a single-shot timer at
 * construction. The timer slot and giveWay both set MinTimeElapsed, and an application-wide event
 * filter calls giveWay as soon as a dialog or modal window appears. FadeOutAndHide, called by the
 * start-up code, waits on that flag, then steps the opacity down to zero and hides.
 */
#include "SplashVELK.h"

#include "EndSignals.h"
#include "ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The picture of the face, drawn rather than shipped as an image file.
QPixmap velkPicture() {
    // The size matches the fixed size of the label at the end of makeVelkFace, so the picture is
    // shown unscaled and uncut.
    QPixmap pm(640, 211);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs diagonally from the top-left corner to the bottom-right one, from the
    // darker blue to the lighter.
    QLinearGradient g(0, 0, 640, 211);
    g.setColorAt(0, QColor(25, 60, 110));
    g.setColorAt(1, QColor(60, 130, 190));
    p.fillRect(pm.rect(), g);
    p.setPen(QPen(QColor(255, 255, 255, 60), 3));
    // Six rings share the centre (540, 105) with radii 30, 58, 86, 114, 142 and 170; the outer
    // ones run past the pixmap's edges and are clipped there.
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPointF(540, 105), 30.0 + i * 28, 30.0 + i * 28);
    QFont big(QStringLiteral("DejaVu Sans"));
    // Pixel sizes, not point sizes, keep the text height tied to pixmap pixels on every screen.
    big.setPixelSize(64);
    big.setBold(true);
    p.setFont(big);
    p.setPen(Qt::white);
    p.drawText(QRect(30, 30, 560, 90), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SURK QZ3"));
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(20);
    p.setFont(small);
    p.drawText(QRect(34, 120, 560, 60), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("Qualitätssicherung Anästhesie\nKerndatensatz Version 3.0"));
    return pm;
}

} // namespace

QWidget* makeVelkFace(QWidget* parent) {
    auto* face = new QWidget(parent);
    face->setObjectName(QStringLiteral("VelkFace"));
    face->setAutoFillBackground(true);
    // The palette is changed on a copy and set back; setAutoFillBackground above is what makes the
    // Window colour actually paint.
    QPalette pal = face->palette();
    pal.setColor(QPalette::Window, QColor(240, 174, 36));
    pal.setColor(QPalette::WindowText, Qt::black);
    face->setPalette(pal);

    auto* layout = new QVBoxLayout(face);
    layout->setContentsMargins(27, 14, 27, 8);
    layout->setSpacing(5);

    auto* panel = new QWidget(face);
    panel->setObjectName(QStringLiteral("Panel_White"));
    // The fixed size keeps the panel the same whatever room the parent's layout offers.
    panel->setFixedSize(689, 272);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    auto* pl = new QVBoxLayout(panel);
    pl->setContentsMargins(24, 8, 24, 8);
    pl->setSpacing(2);
    auto* picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(velkPicture());
    picture->setFixedSize(640, 211);
    pl->addWidget(picture, 0, Qt::AlignHCenter);
    auto* company = new QLabel(QStringLiteral("© 2010 VELK"), panel);
    company->setObjectName(QStringLiteral("Label_Company"));
    pl->addWidget(company, 0, Qt::AlignHCenter);
    auto* web = new QLabel(QStringLiteral("www.velk.example"), panel);
    web->setObjectName(QStringLiteral("Label_Web"));
    pl->addWidget(web, 0, Qt::AlignHCenter);
    layout->addWidget(panel, 0, Qt::AlignHCenter);
    layout->addSpacing(6);

    const QString notices[5] = {
        QStringLiteral("VELK stellt Ihnen dieses Programm kostenlos und ohne individuelle Betreuung zur Verfügung."),
        QStringLiteral("Fehler melden Sie bitte per E-Mail an surk@velk.example."),
        QStringLiteral("VELK wertet gern die Datensätze Ihrer Einrichtung aus: Senden Sie dazu nach dem Export "
                       "die Export-Datei an diese Adresse."),
        QStringLiteral("Eine Jahresauswertung kostet 150,00 EUR."),
        QStringLiteral("Einrichtungen, die an einem überregionalen Qualitätssicherungsprogramm teilnehmen, "
                       "senden ihre Datensätze nur dorthin."),
    };
    QFont bold = face->font();
    bold.setPixelSize(13);
    bold.setBold(true);
    // The loop bound must match the five entries of notices; the object names run Label_Notice1 to
    // Label_Notice5.
    for (int i = 0; i < 5; ++i) {
        auto* l = new QLabel(notices[i], face);
        l->setObjectName(QStringLiteral("Label_Notice%1").arg(i + 1));
        l->setFont(bold);
        l->setWordWrap(true);
        layout->addWidget(l);
    }
    // The stretch takes any spare height, so the notices stay directly below the panel.
    layout->addStretch(1);
    return face;
}

TSplashScreen::TSplashScreen(int minimumMs, int fadeStepMs, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus),
      m_fadeStepMs(fadeStepMs) {
    // The splash never takes the focus: the main window's first activation starts the program.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("SplashScreen"));
    setAccessibleName(QStringLiteral("Startbild"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeVelkFace(this));
    screenfit::fixSize(this, QSize(743, 460));
    setWindowOpacity(1.0);
    // FormCreate: the minimum time runs from creation.
    MinTimeElapsed = false;
    // The timer starts here rather than in showEvent, so the minimum time counts from
    // construction, not from showing.
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(minimumMs);
    connect(Timer1, &QTimer::timeout, this, &TSplashScreen::Timer1Timer);
    Timer1->start();
    // Centres on the primary screen's available area; without any screen the window keeps its
    // default position.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    // Installed on the application, the filter sees the Show events of every object, including
    // dialogs that have no link to the splash.
    qApp->installEventFilter(this);
}

bool TSplashScreen::eventFilter(QObject* watched, QEvent* e) {
    // Any dialog (message boxes are dialogs too) shown while the splash window is up.
    if (e->type() == QEvent::Show && watched != this && isVisible() && watched->isWidgetType()) {
        // The cast is valid because isWidgetType was checked first. The base class's result is
        // returned, so the event is never consumed.
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && (qobject_cast<QDialog*>(w) || w->isModal()))
            giveWay();
    }
    return QWidget::eventFilter(watched, e);
}

void TSplashScreen::giveWay() {
    // Stopping the timer and setting the flag ends a FadeOutAndHide wait that is running, and the
    // hide makes any later call return at once.
    Timer1->stop();
    MinTimeElapsed = true;
    hide();
}

void TSplashScreen::showEvent(QShowEvent* e) {
    // FormActivate switches the timer on; it already runs since creation and is not restarted.
    QWidget::showEvent(e);
}

void TSplashScreen::Timer1Timer() {
    Timer1->stop();
    MinTimeElapsed = true;
}

void TSplashScreen::FadeOutAndHide() {
    // A program asked to end (SIGTERM and the like) neither waits nor fades.
    while (!MinTimeElapsed && !endRequested() && isVisible()) {
        // Each turn sleeps 100 ms, then handles events for up to 100 ms, so the timer and the
        // event filter get their chance to end the wait.
        QThread::msleep(100);
        QApplication::processEvents(QEventLoop::AllEvents, 100);
    }
    // Platforms without window opacity (the offscreen one of the tests) only wait.
    if (!isVisible())
        return;
    const bool canFade = QGuiApplication::platformName() != QLatin1String("offscreen");
    // A box closed just before must disappear before the fade starts.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // 256 steps from 255 down to 0; at the default 10 ms a step the fade takes about 2.6 s plus
    // the time spent on events. An end request stops the fade, and the window is hidden all the
    // same.
    for (int opacity = 255; opacity >= 0 && !endRequested(); --opacity) {
        if (canFade) {
            setWindowOpacity(opacity / 255.0);
            // Lets each step reach the screen; the user's input waits until the splash is gone.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        // A zero or negative step skips the pause, so the fade runs as fast as painting allows.
        if (m_fadeStepMs > 0)
            QThread::msleep(static_cast<unsigned long>(m_fadeStepMs));
    }
    hide();
}
