#pragma once

#include <QWidget>

class QTimer;

// The face shared by the splash window and the about box: the picture, the company line,
// the web address and the five notices on the orange background.
QWidget* makeVelkFace(QWidget* parent);

// Splash window: shown at once on start, closed by the start-up sequence with FadeOutAndHide.
// A dialog or message box that appears while it is shown (a start-up question, an error, the
// wait for a server) is never covered by it: the splash window goes at once.
class TSplashScreen : public QWidget {
    Q_OBJECT
public:
    // minimumMs: the minimum display time from creation (5000 in the program).
    // fadeStepMs: the pause between two of the 256 opacity steps (10 in the program).
    explicit TSplashScreen(int minimumMs = 5000, int fadeStepMs = 10, QWidget* parent = nullptr);

    bool MinTimeElapsed = false;
    QTimer* Timer1 = nullptr;

    // Waits (handling window events) until the minimum time has passed, fades out, hides.
    // A splash window already gone returns at once.
    void FadeOutAndHide();
    // Hides at once, without waiting or fading: something the user must read comes now.
    void giveWay();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Timer1Timer();
    int m_fadeStepMs;
};
