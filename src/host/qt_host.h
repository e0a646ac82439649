#pragma once

#include "clock_random.h"
#include "host.h"
#include "long_work.h"

#include <QPointer>
#include <QString>

#include <memory>

class PageSurface;
class SystemClockWatch;
class QObject;

// The desktop services on Qt: QMessageBox, a QSoundEffect, the override cursor, the
// application's own folder and the system's default printer.
class QtHost final : public Host {
public:
    // `bibles` is the library of installed Bibles the host hands out; it may be null. The
    // sound and print modules are loaded from `moduleFolder`, by default the program's.
    explicit QtHost(BibleLibrary *bibles = nullptr, QString moduleFolder = QString());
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
    std::unique_ptr<Printer> openPrinter(const QString &pdfPath) override;
    bool runLongWork(const QString &label, const std::function<void(WorkProgress &)> &work) override
    {
        return m_longWork.run(label, work);
    }
    bool workRunning() const override { return m_longWork.running(); }

    BibleLibrary *bibleLibrary() override { return m_bibles; }

private:
    LongWork m_longWork;
    BibleLibrary *m_bibles = nullptr;
    ClockRandom m_random;
    // Made at the first window's clock, once the event loop can wait on it.
    std::unique_ptr<SystemClockWatch> m_clockWatch;
    // Kept alive after playSound returns, because the sound plays on in the background.
    std::unique_ptr<QObject> m_sound;
    // The sound module's entry, resolved at the first sound; the module stays loaded.
    QObject *(*m_playWave)(const QString *) = nullptr;
    // The print module's entry, resolved at the first print; the module stays loaded.
    PageSurface *(*m_openPageSurface)(const QString *) = nullptr;
    QString m_moduleFolder;
    int m_screenBusy = 0;
};
