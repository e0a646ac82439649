#include "bench_host.h"
#include "cases.h"

#include "app/form_registry.h"
#include "editor/editor.h"
#include "editor/verse_grid_model.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

// Each sample runs in a process of its own, started by scripts/bench, so it meets the
// allocator, the page tables and Qt as a user's first click of a session does. The
// folder is the current one and holds "Pellan.Dat".

namespace {

struct Clock {
    double wall = 0;
    double cpu = 0;

    static Clock now()
    {
        timespec cpu{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        const auto wall = std::chrono::steady_clock::now().time_since_epoch();
        return {std::chrono::duration<double>(wall).count(), static_cast<double>(cpu.tv_sec) + cpu.tv_nsec * 1e-9};
    }
};

int printSpan(const Clock &from, const Clock &to)
{
    std::printf("%.9f %.9f\n", to.wall - from.wall, to.cpu - from.cpu);
    return 0;
}

int fail(const std::string &why)
{
    std::fprintf(stderr, "morningquill_bench --sample: %s\n", why.c_str());
    return 2;
}

// Stamps the moment "Pellan.Dat" is renamed into the folder, from a thread of its own
// that waits on inotify, so the timing ends at the rename whatever follows it.
class RenameWatch {
public:
    RenameWatch()
        : m_fd(::inotify_init1(IN_CLOEXEC))
    {
        if (m_fd >= 0 && ::inotify_add_watch(m_fd, ".", IN_MOVED_TO) >= 0)
            m_thread = std::thread([this] { watch(); });
    }
    ~RenameWatch()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_thread.joinable(); }
    // Waits for the rename and gives its moment.
    Clock wait()
    {
        m_thread.join();
        return m_at;
    }

private:
    void watch()
    {
        alignas(inotify_event) char buffer[4096];
        while (!m_stop) {
            pollfd ready{m_fd, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && std::strcmp(event->name, "Pellan.Dat") == 0) {
                    m_at = Clock::now();
                    return;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    int m_fd;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
    Clock m_at;
};

bool untilPainted(QWidget *widget)
{
    struct Counter final : QObject {
        bool painted = false;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            painted |= event->type() == QEvent::Paint;
            return QObject::eventFilter(watched, event);
        }
    } counter;
    widget->installEventFilter(&counter);
    for (int round = 0; round < 100000 && !counter.painted; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    widget->removeEventFilter(&counter);
    return counter.painted;
}

// The program on the bench host with the data file open as the main window leaves it.
struct Program {
    // The sample runs in the folder that holds the list.
    BenchHost host{QDir::currentPath()};
    Store store{Store::listPathIn(QDir::currentPath())};
    std::unique_ptr<FormRegistry> forms;

    bool start()
    {
        returnLargeBuffersToSystem();
        if (store.open())
            return false;
        forms = std::make_unique<FormRegistry>(host, store, host, nullptr, [](int) {});
        return true;
    }
    Editor *editor() const { return qobject_cast<Editor *>(forms->form(FormId::Editor)); }
    // What the main window's Edit button does, and then the event loop until the grid
    // has painted.
    bool openEditor()
    {
        forms->show(FormId::Editor);
        return editor() && untilPainted(editor()->findChild<QTableView *>(QStringLiteral("Grid1"))->viewport());
    }
};

// Opening the editor: Edit clicked, until the grid has painted.
int editorSample()
{
    Program program;
    if (!program.start())
        return fail("cannot open the list");
    const Clock from = Clock::now();
    if (!program.openEditor())
        return fail("the editor did not paint");
    const Clock to = Clock::now();
    if (!program.host.messages.isEmpty())
        return fail(program.host.messages.first().toStdString());
    return printSpan(from, to);
}

// The plain Qt table the editor is judged against: the same file read, every record's
// five cells put into a QStandardItemModel, a QTableView on it shown and painted.
int plainTableSample()
{
    const Clock from = Clock::now();
    Store store(Store::listPathIn(QDir::currentPath()));
    QByteArray records;
    if (store.open() || store.readCounted(records))
        return fail("cannot read the list");
    QStandardItemModel model(store.recordCount(), VerseGridModel::ColumnCount);
    for (qint32 row = 0; row < store.recordCount(); ++row) {
        const auto *stored = reinterpret_cast<const uchar *>(records.constData()) + row * VerseRecord::Size;
        const VerseRecord record = VerseRecord::decode(std::span<const uchar, VerseRecord::Size>(stored, VerseRecord::Size));
        const QString cells[VerseGridModel::ColumnCount] = {
            fixedtext::shownText(record.book.trimmed()), QString::number(record.chapter),
            QString::number(record.verse), fixedtext::shownText(record.text.trimmed()),
            fixedtext::shownText(record.topic.trimmed())};
        for (int column = 0; column < VerseGridModel::ColumnCount; ++column)
            model.setItem(row, column, new QStandardItem(cells[column]));
    }
    QTableView view;
    view.setModel(&model);
    view.resize(577, 137);
    view.show();
    if (!untilPainted(view.viewport()))
        return fail("the table did not paint");
    return printSpan(from, Clock::now());
}

// Sort Book clicked in the freshly opened editor, the first sort of the session, until
// the new list is renamed into place.
int sortSample()
{
    Program program;
    if (!program.start() || !program.openEditor())
        return fail("the editor did not open");
    auto *button = program.editor()->findChild<QPushButton *>(QStringLiteral("Sort_Book"));
    RenameWatch watch;
    if (!button || !watch.ok())
        return fail("cannot watch the folder");
    const Clock from = Clock::now();
    button->click();
    const Clock to = watch.wait();
    if (!program.host.messages.isEmpty())
        return fail(program.host.messages.first().toStdString());
    return printSpan(from, to);
}

int ioFloorSample()
{
    RenameWatch watch;
    if (!watch.ok())
        return fail("cannot watch the folder");
    const Clock from = Clock::now();
    if (const char *error = rebuildIoFloor(QDir::currentPath()))
        return fail(error);
    return printSpan(from, watch.wait());
}

} // namespace

int runSample(const char *kind)
{
    const std::string name = kind;
    if (name == "editor")
        return editorSample();
    if (name == "plain-table")
        return plainTableSample();
    if (name == "sort")
        return sortSample();
    if (name == "io-floor")
        return ioFloorSample();
    return fail("no sample called " + name);
}
