#include "long_work.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <thread>

namespace {

class AtomicProgress final : public WorkProgress {
public:
    void setTotal(qint64 total) override { m_total.store(total, std::memory_order_relaxed); }
    void setDone(qint64 done) override { m_done.store(done, std::memory_order_relaxed); }
    bool cancelled() const override { return m_cancelled.load(std::memory_order_relaxed); }
    qint64 total() const { return m_total.load(std::memory_order_relaxed); }
    qint64 done() const { return m_done.load(std::memory_order_relaxed); }
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }

private:
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_done{0};
    std::atomic<bool> m_cancelled{false};
};

// The progress of long work, with Cancel. Cancel, Esc and the dialog's close button all
// ask the work to stop, and the dialog stays up, saying so, until the work has ended: the
// work stops only at its next step, which may take a moment, and the windows behind take
// no input until then.
class WorkDialog final : public QProgressDialog {
public:
    WorkDialog(const QString &label, QWidget *parent, AtomicProgress &progress)
        : QProgressDialog(label, QStringLiteral("Cancel"), 0, 0, parent)
        , m_progress(progress)
    {
        // The dialog's own answer to Cancel and to its Esc shortcut resets and hides it;
        // this one keeps it up.
        disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
        connect(this, &QProgressDialog::canceled, this, &WorkDialog::askToStop);
        for (QShortcut *shortcut : findChildren<QShortcut *>()) {
            disconnect(shortcut, nullptr, this, nullptr);
            connect(shortcut, &QShortcut::activated, this, &WorkDialog::askToStop);
        }
    }

    bool stopping() const { return m_stopping; }

protected:
    void reject() override { askToStop(); }
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        askToStop();
    }

private:
    void askToStop()
    {
        if (m_stopping)
            return;
        m_stopping = true;
        m_progress.cancel();
        setLabelText(QStringLiteral("Stopping..."));
        if (auto *button = findChild<QPushButton *>())
            button->setEnabled(false);
        setRange(0, 0);
    }

    AtomicProgress &m_progress;
    bool m_stopping = false;
};

// The windows stay painted while the work runs but must not act: a click could start the
// work again or reach the files the work is writing, and closing the editor would close
// them under it. Every click, key and close request of every window is dropped until the
// work has ended. Only the progress dialog, once it is up, takes input: its Cancel.
class InputBlocker final : public QObject {
public:
    void letThrough(QWidget *dialog) { m_dialog = dialog; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_dialog && belongsToDialog(watched))
            return QObject::eventFilter(watched, event);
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

private:
    // Input reaches the dialog's window first, then the control in it; Esc reaches the
    // dialog's shortcut.
    bool belongsToDialog(QObject *watched) const
    {
        if (watched == m_dialog->windowHandle())
            return true;
        for (QObject *object = watched; object; object = object->parent()) {
            if (object == m_dialog)
                return true;
        }
        return false;
    }

    QPointer<QWidget> m_dialog;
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

bool LongWork::run(const QString &label, Host::WorkLength length, const std::function<void(WorkProgress &)> &work)
{
    if (m_running)
        return false;
    m_running = true;

    AtomicProgress progress;
    if (length == Host::WorkLength::Milliseconds) {
        work(progress);
        m_running = false;
        return true;
    }
    InputBlocker blocker;
    qApp->installEventFilter(&blocker);

    QEventLoop loop;

    std::unique_ptr<WorkDialog> dialog;
    QTimer update;
    update.setInterval(50);
    QObject::connect(&update, &QTimer::timeout, &loop, [&dialog, &progress] {
        if (dialog && !dialog->stopping())
            showProgress(*dialog, progress);
    });
    QTimer quiet;
    quiet.setSingleShot(true);
    QObject::connect(&quiet, &QTimer::timeout, &loop, [&dialog, &progress, &label, &blocker] {
        dialog = std::make_unique<WorkDialog>(label, QApplication::activeWindow(), progress);
        dialog->setObjectName(QStringLiteral("LongWorkProgress"));
        dialog->setWindowTitle(Host::programTitle());
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setAutoReset(false);
        dialog->setAutoClose(false);
        dialog->setMinimumDuration(0);
        showProgress(*dialog, progress);
        blocker.letThrough(dialog.get());
        dialog->show();
    });

    // A plain thread: the work needs no event loop of its own. The loop ends at the call
    // it queues when done, which waits for the loop if the work ends before it starts.
    std::thread worker([&work, &progress, &loop] {
        work(progress);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    quiet.start(kQuietMilliseconds);
    update.start();
    loop.exec();
    worker.join();

    qApp->removeEventFilter(&blocker);
    blocker.letThrough(nullptr);
    dialog.reset();
    m_running = false;
    return true;
}
