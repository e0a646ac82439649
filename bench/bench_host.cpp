/*
 * Answers the program's requests to its desktop from fixed values and stored state, so a case runs
 * with no user present. Prompts collect in `messages` for the case to read and clear. Long work
 * goes through `m_longWork`, and when `onProgress` is set its progress object is wrapped so that
 * the case sees each step too.
 */
#include "bench_host.h"

#include "print/printer.h"
#include "print/qt_page_surface.h"

#include <QCoreApplication>
#include <QDir>

BenchHost::BenchHost(const QString &folder)
    : m_folder(folder)
{
}

MessageAnswer BenchHost::messageBox(const QString &prompt, MessageButtons, const QString &)
{
    // Kept until the case clears it: the print cases expect exactly one message per iteration.
    messages.append(prompt);
    return MessageAnswer::Ok;
}

QDateTime BenchHost::now()
{
    return QDateTime(QDate(2026, 3, 5), QTime(9, 7));
}

void BenchHost::processPendingEvents()
{
    QCoreApplication::processEvents();
}

namespace {

// The work's progress, passed on to the dialog's, with each step also told to a watcher.
class WatchedProgress final : public WorkProgress {
public:
    WatchedProgress(WorkProgress &progress, const std::function<void(qint64, qint64)> &watcher)
        : m_progress(progress)
        , m_watcher(watcher)
    {
    }
    void setTotal(qint64 total) override
    {
        m_total = total;
        m_progress.setTotal(total);
    }
    void setDone(qint64 done) override
    {
        // Told before the dialog, with a total of 0 if `setTotal` has not been called yet.
        m_watcher(done, m_total);
        m_progress.setDone(done);
    }
    bool cancelled() const override { return m_progress.cancelled(); }

private:
    WorkProgress &m_progress;
    const std::function<void(qint64, qint64)> &m_watcher;
    qint64 m_total = 0;
};

} // namespace

bool BenchHost::runLongWork(const QString &label, WorkLength length, const std::function<void(WorkProgress &)> &work)
{
    // Calling an empty std::function throws, so the wrapper is used only when a watcher is set.
    if (!onProgress)
        return m_longWork.run(label, length, work);
    return m_longWork.run(label, length, [this, &work](WorkProgress &progress) {
        WatchedProgress watched(progress, onProgress);
        work(watched);
    });
}

std::unique_ptr<Printer> BenchHost::openPrinter(const QString &pdfPath)
{
    return std::make_unique<Printer>(QtPageSurface::toPdf(pdfPath));
}
