/*
 * Answers the program's host calls from queues and hooks that a test fills, and records messages,
 * sounds, print jobs and long work for it to check. Message boxes and random numbers take the
 * front of a queue and fall back to a fixed value once it is empty. Long work runs to its end
 * inside the call, with a progress object that writes into the record and decides about
 * cancelling.
 */
#include "fake_host.h"

#include "print/printer.h"
#include "print/qt_page_surface.h"

#include <QCoreApplication>

FakeHost::FakeHost() = default;

MessageAnswer FakeHost::messageBox(const QString &prompt, MessageButtons buttons, const QString &title)
{
    Message message{prompt, buttons, title.isEmpty() ? programTitle() : title};
    messages.append(message);
    // The hook runs before the answer is taken, so it can still queue the answer to this very box.
    if (onMessage)
        onMessage(message);
    if (answers.empty())
        return MessageAnswer::Ok;
    const MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

float FakeHost::randomFraction()
{
    if (randomNumbers.empty())
        return 0.0f;
    const float r = randomNumbers.front();
    randomNumbers.pop_front();
    return r;
}

void FakeHost::playSound(const QString &fileName)
{
    sounds.append(fileName);
    if (onSound)
        onSound(fileName);
}

void FakeHost::setBusy(QWidget *window, bool busy)
{
    if (!window) {
        screenBusyCalls += busy ? 1 : 0;
        screenBusy += busy ? 1 : -1;
        return;
    }
    busyWindows += busy ? 1 : -1;
}

void FakeHost::processPendingEvents()
{
    QCoreApplication::processEvents();
    if (pendingEvent) {
        // Moved out and cleared first, so the event runs once even if it processes events again,
        // and it may set a successor.
        auto event = std::move(pendingEvent);
        pendingEvent = nullptr;
        event();
    }
}

std::unique_ptr<Printer> FakeHost::openPrinter(const QString &pdfPath)
{
    if (printToPdf)
        return std::make_unique<Printer>(QtPageSurface::toPdf(pdfPath));
    auto recording = std::make_shared<PrintRecording>();
    printJobs.append(recording);
    return std::make_unique<Printer>(std::make_unique<RecordingSurface>(recording, printRowsPerPage, printFailure));
}

namespace {

class RecordedProgress final : public WorkProgress {
public:
    RecordedProgress(FakeHost::Work &work, std::optional<qint64> cancelAt,
                     const std::function<void(int)> &onQuestion)
        : m_work(work)
        , m_cancelAt(cancelAt)
        , m_onQuestion(onQuestion)
    {
    }
    void setTotal(qint64 total) override { m_work.total = total; }
    void setDone(qint64 done) override { m_work.done.append(done); }
    bool cancelled() const override
    {
        if (m_onQuestion)
            m_onQuestion(m_asked++);
        // With cancelAt 3, reports of 1 and 2 answer false and 3 answers true. Before any report
        // the count is 0, so a cancelAt of 0 cancels at the first question.
        return m_cancelAt && (m_work.done.isEmpty() ? 0 : m_work.done.last()) >= *m_cancelAt;
    }

private:
    FakeHost::Work &m_work;
    std::optional<qint64> m_cancelAt;
    const std::function<void(int)> &m_onQuestion;
    mutable int m_asked = 0;
};

} // namespace

bool FakeHost::runLongWork(const QString &label, WorkLength, const std::function<void(WorkProgress &)> &work)
{
    // Refused work returns before it adds a record, which keeps the running work's reference into
    // longWork valid.
    if (m_workRunning) {
        ++refusedWork;
        return false;
    }
    m_workRunning = true;
    longWork.append(Work{label, 0, {}});
    // The windows' events keep being handled while the work runs.
    QCoreApplication::processEvents();
    if (duringWork) {
        auto during = std::move(duringWork);
        duringWork = nullptr;
        during();
    }
    // cancelAt is copied here, so duringWork can still set it, but a later change has no effect on
    // this work.
    RecordedProgress progress(longWork.last(), cancelAt, onCancelQuestion);
    work(progress);
    m_workRunning = false;
    return true;
}
