#pragma once

#include "host/host.h"
#include "host/wall_clock_watch.h"
#include "print/printer.h"
#include "recording_surface.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <optional>

// A host for tests: a temporary program folder, a fixed clock, scripted random numbers
// and message-box answers, and a record of every message, sound, busy pointer and print job.
// It opens the windows' print jobs too, so one object holds all that a test looks at.
class FakeHost final : public Host, public PrinterFactory {
public:
    struct Message {
        QString prompt;
        MessageButtons buttons = MessageButtons::Ok;
        QString title;
    };

    FakeHost();

    MessageAnswer messageBox(const QString &prompt, MessageButtons buttons, const QString &title) override;
    QDateTime now() override { return clock; }
    WallClockEvents &wallClockEvents() override { return clockEvents; }
    void seedRandomFromClock() override { ++seedCalls; }
    float randomFraction() override;
    void playSound(const QString &fileName) override;
    void setBusy(QWidget *window, bool busy) override;
    QString soundFolder() override { return soundFolderPath.isEmpty() ? folder.path() : soundFolderPath; }
    // The test's folder, which holds the list, and the sounds unless soundFolderPath
    // names another.
    QString programFolder() const { return folder.path(); }
    void processPendingEvents() override;
    QSize screenSize() override { return {1280, 1024}; }
    // A recording surface, or with printToPdf the real PDF writer into `pdfPath`.
    std::unique_ptr<Printer> openPrinter(const QString &pdfPath) override;

    // Runs the work at once, on the test's thread, and records what it reports.
    bool runLongWork(const QString &label, WorkLength length, const std::function<void(WorkProgress &)> &work) override;
    bool workRunning() const override { return m_workRunning; }

    // A path inside the program folder.
    QString path(const QString &name) const { return folder.filePath(name); }

    QTemporaryDir folder;
    // Another folder for the program's own sounds; empty for the test's folder.
    QString soundFolderPath;
    QDateTime clock{QDate(2026, 3, 5), QTime(9, 7)};
    // Emit its changed() to stand in for a clock set or a new time zone.
    WallClockEvents clockEvents;
    // Numbers randomFraction() returns, in order; when they run out it returns 0.
    std::deque<float> randomNumbers;
    int seedCalls = 0;
    // Answers messageBox() gives, in order; when they run out it answers OK.
    std::deque<MessageAnswer> answers;
    QList<Message> messages;
    QStringList sounds;
    // Runs inside processPendingEvents(), standing in for events that arrive there.
    std::function<void()> pendingEvent;
    // Runs at each message box, e.g. to look at the windows while it is up.
    std::function<void(const Message &)> onMessage;
    // Runs at each sound, e.g. to check the main window is already on screen.
    std::function<void(const QString &)> onSound;
    int busyWindows = 0;
    // The screen's busy pointer: how often it was set and how many are still up.
    int screenBusyCalls = 0;
    int screenBusy = 0;

    // Long work, in the order it ran: its label and the progress it reported.
    struct Work {
        QString label;
        qint64 total = 0;
        QList<qint64> done;
    };
    QList<Work> longWork;
    // How often long work was asked for while other long work ran.
    int refusedWork = 0;
    // Runs as long work begins, standing in for what the user does while it runs.
    std::function<void()> duringWork;
    // The user presses Cancel once the work has reported this many steps done; 0 presses
    // it as the work begins. Unset, nobody cancels.
    std::optional<qint64> cancelAt;
    // Runs each time long work asks whether the user has cancelled, with how many times
    // it asked before: what happens elsewhere while the work is under way.
    std::function<void(int asked)> onCancelQuestion;

    // Print jobs, in the order they were opened.
    QList<std::shared_ptr<PrintRecording>> printJobs;
    int printRowsPerPage = 60;
    // What the recording surface's endDocument() fails with, when set.
    MaybeError printFailure;
    // Print with the real PDF writer into the file the printer is given.
    bool printToPdf = false;

private:
    bool m_workRunning = false;
};
