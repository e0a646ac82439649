#pragma once

#include "host.h"
#include "long_work.h"
#include "store/clock_random.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class SystemClockWatch;

// Starts the wave file at an absolute path playing and returns what plays it, which
// stops the sound when deleted; null when there is nothing to play with.
using StartSound = std::function<std::unique_ptr<QObject>(const QString &absolutePath)>;

// The desktop services on Qt: QMessageBox, the sound player it is given, the override
// cursor and the application's own folder.
class QtHost final : public Host {
public:
    // Without `startSound` every sound is the default beep.
    explicit QtHost(StartSound startSound = {});
    ~QtHost() override;

    MessageAnswer messageBox(const QString &prompt, MessageButtons buttons, const QString &title) override;
    QDateTime now() override;
    WallClockEvents &wallClockEvents() override;
    void seedRandomFromClock() override;
    float randomFraction() override;
    void playSound(const QString &fileName) override;
    void setBusy(QWidget *window, bool busy) override;
    QString soundFolder() override;
    void processPendingEvents() override;
    QSize screenSize() override;
    bool runLongWork(const QString &label, WorkLength length, const std::function<void(WorkProgress &)> &work) override
    {
        return m_longWork.run(label, length, work);
    }
    bool workRunning() const override { return m_longWork.running(); }

private:
    LongWork m_longWork;
    ClockRandom m_random;
    StartSound m_startSound;
    // Made at the first window's clock, once the event loop can wait on it.
    std::unique_ptr<SystemClockWatch> m_clockWatch;
    // Kept alive after playSound returns, because the sound plays on in the background.
    std::unique_ptr<QObject> m_sound;
    int m_screenBusy = 0;
};
