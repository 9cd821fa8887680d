#pragma once

#include <QWidget>

class QTimer;

// The face shared by the splash window and the about box: the picture, the company line,
// the web address and the five notices on the orange background.
QWidget* makeVelkFace(QWidget* parent);

// Splash window: shown at once on start, closed by the start-up sequence with FadeOutAndHide.
class TSplashScreen : public QWidget {
    Q_OBJECT
public:
    // minimumMs: the minimum display time from creation (5000 in the program).
    // fadeStepMs: the pause between two of the 256 opacity steps (10 in the program).
    explicit TSplashScreen(int minimumMs = 5000, int fadeStepMs = 10, QWidget* parent = nullptr);

    bool MinTimeElapsed = false;
    QTimer* Timer1 = nullptr;

    // Waits (handling window events) until the minimum time has passed, fades out, hides.
    void FadeOutAndHide();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Timer1Timer();
    int m_fadeStepMs;
};
