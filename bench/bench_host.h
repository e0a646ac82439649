#pragma once

#include "host/host.h"
#include "host/long_work.h"
#include "host/wall_clock_watch.h"
#include "print/printer.h"

#include <QString>
#include <QStringList>

// The desktop services for cases that drive the real windows offscreen: a fixed clock,
// no sound, no pointer, and the PDF writer in place of a printer. A message box is not
// shown but kept, so a case can fail when the program had something to report.
class BenchHost final : public Host, public PrinterFactory {
public:
    explicit BenchHost(const QString &folder);

    MessageAnswer messageBox(const QString &prompt, MessageButtons buttons, const QString &title) override;
    QDateTime now() override;
    WallClockEvents &wallClockEvents() override { return m_clockEvents; }
    void seedRandomFromClock() override {}
    float randomFraction() override { return 0.5f; }
    void playSound(const QString &) override {}
    void setBusy(QWidget *, bool) override {}
    QString soundFolder() override { return m_folder; }
    void processPendingEvents() override;
    QSize screenSize() override { return {1280, 1024}; }
    // Always the PDF file, as on a machine without a printer.
    std::unique_ptr<Printer> openPrinter(const QString &pdfPath) override;
    // Long work runs as the program runs it: on a thread of its own, the windows painted.
    bool runLongWork(const QString &label, WorkLength length, const std::function<void(WorkProgress &)> &work) override;
    bool workRunning() const override { return m_longWork.running(); }

    QStringList messages;
    // Told each step the work reports done, with the work's total, on the work's thread.
    std::function<void(qint64 done, qint64 total)> onProgress;

private:
    QString m_folder;
    LongWork m_longWork;
    WallClockEvents m_clockEvents;
};
