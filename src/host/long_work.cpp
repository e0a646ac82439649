#include "long_work.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>

namespace {

class AtomicProgress final : public WorkProgress {
public:
    void setTotal(qint64 total) override { m_total.store(total, std::memory_order_relaxed); }
    void setDone(qint64 done) override { m_done.store(done, std::memory_order_relaxed); }
    qint64 total() const { return m_total.load(std::memory_order_relaxed); }
    qint64 done() const { return m_done.load(std::memory_order_relaxed); }

private:
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_done{0};
};

// The windows stay painted while the work runs but must not act: a click could start the
// work again or reach the files the work is writing, and closing the editor would close
// them under it. Every click, key and close request of every window is dropped until the
// work has ended.
class InputBlocker final : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        case QEvent::Close:
            // A close event left accepted closes the window even when it is filtered out.
            event->ignore();
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

// The dialog's bar counts in int, so a total beyond that range is scaled down.
void showProgress(QProgressDialog &dialog, const AtomicProgress &progress)
{
    const qint64 total = progress.total();
    if (total <= 0) {
        dialog.setRange(0, 0);
        return;
    }
    const qint64 scale = total / std::numeric_limits<int>::max() + 1;
    dialog.setRange(0, static_cast<int>(total / scale));
    dialog.setValue(static_cast<int>(std::clamp<qint64>(progress.done(), 0, total) / scale));
}

} // namespace

bool LongWork::run(const QString &label, const std::function<void(WorkProgress &)> &work)
{
    if (m_running)
        return false;
    m_running = true;

    AtomicProgress progress;
    InputBlocker blocker;
    qApp->installEventFilter(&blocker);

    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&work, &progress] { work(progress); }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);

    std::unique_ptr<QProgressDialog> dialog;
    QTimer update;
    update.setInterval(50);
    QObject::connect(&update, &QTimer::timeout, &loop, [&dialog, &progress] {
        if (dialog)
            showProgress(*dialog, progress);
    });
    QTimer quiet;
    quiet.setSingleShot(true);
    QObject::connect(&quiet, &QTimer::timeout, &loop, [&dialog, &progress, &label] {
        // No cancel button: the work cannot be stopped half way without losing what it
        // was writing, and it ends by itself.
        dialog = std::make_unique<QProgressDialog>(label, QString(), 0, 0, QApplication::activeWindow());
        dialog->setObjectName(QStringLiteral("LongWorkProgress"));
        dialog->setWindowTitle(Host::programTitle());
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setAutoReset(false);
        dialog->setAutoClose(false);
        dialog->setMinimumDuration(0);
        showProgress(*dialog, progress);
        dialog->show();
    });

    worker->start();
    quiet.start(kQuietMilliseconds);
    update.start();
    loop.exec();
    worker->wait();

    qApp->removeEventFilter(&blocker);
    dialog.reset();
    m_running = false;
    return true;
}
