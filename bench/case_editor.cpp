#include "bench_host.h"
#include "cases.h"
#include "list_copy.h"

#include "app/form_registry.h"
#include "editor/editor.h"
#include "store/store.h"
#include "store/verse_pick.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <memory>

namespace {

// Counts the paints of a widget, so a timing can run the event loop until the window
// has been drawn, and fail when it never is.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Lets the event loop run until the grid has painted once more: the layout, the expose
// of the window and its first paint all wait in the queue after a show or a click.
bool untilPainted(benchmark::State &state, PaintCounter &counter)
{
    const int before = counter.paints;
    for (int round = 0; round < 1000 && counter.paints == before; ++round)
        QCoreApplication::processEvents();
    if (counter.paints != before)
        return true;
    state.SkipWithError("the editor did not paint");
    return false;
}

bool storeReady(benchmark::State &state, Store &store)
{
    if (MaybeError error = store.open()) {
        state.SkipWithError(error->message().toStdString().c_str());
        return false;
    }
    return true;
}

bool nothingReported(benchmark::State &state, const BenchHost &host)
{
    if (host.messages.isEmpty())
        return true;
    state.SkipWithError(("the editor reported: " + host.messages.first()).toStdString().c_str());
    return false;
}

// The whole program on the bench host, with the data file open as the main window
// leaves it for the editor.
struct EditorRun {
    explicit EditorRun(const QString &folder)
        : host(folder)
        , store(Store::listPathIn(folder))
    {
    }
    BenchHost host;
    Store store;
    std::unique_ptr<FormRegistry> forms;
    PaintCounter paints;

    Editor *editor() const { return qobject_cast<Editor *>(forms->form(FormId::Editor)); }
    template <class W>
    W *child(const char *name) const
    {
        return editor()->findChild<W *>(QLatin1String(name));
    }

    // What the main window's Edit button does, and then the event loop until the grid
    // has painted.
    bool openEditor(benchmark::State &state)
    {
        forms->show(FormId::Editor);
        Editor *window = editor();
        if (!window) {
            state.SkipWithError("the editor did not open");
            return false;
        }
        window->findChild<QTableView *>(QStringLiteral("Grid1"))->viewport()->installEventFilter(&paints);
        return untilPainted(state, paints);
    }

    void closeEditor()
    {
        forms.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

void editorLoadWork(benchmark::State &state, const VerseList &list)
{
    EditorRun run(list.folder);
    if (!storeReady(state, run.store))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        run.forms = std::make_unique<FormRegistry>(run.host, run.store, run.host, nullptr, [](int) {});
        state.ResumeTiming();
        // The window is made, loaded (count, fillGrid), shown and painted.
        const bool opened = run.openEditor(state);
        state.PauseTiming();
        const bool full = opened && run.store.recordCount() == list.records && nothingReported(state, run.host);
        run.closeEditor();
        state.ResumeTiming();
        if (!full)
            break;
    }
}

// Add or Delete clicked in the open editor, until the grid has painted the rebuilt list.
// Between timings the original list goes back and is opened again, as if the click had
// not happened.
enum class Action { Add, Delete };

void editorActionWork(benchmark::State &state, const VerseList &list, Action action)
{
    ListCopy copy(state, list, action == Action::Add ? QStringLiteral("add") : QStringLiteral("delete"));
    if (!copy.ok())
        return;
    EditorRun run(copy.folder());
    if (!storeReady(state, run.store))
        return;
    run.forms = std::make_unique<FormRegistry>(run.host, run.store, run.host, nullptr, [](int) {});
    if (!run.openEditor(state))
        return;
    QPushButton *button = run.child<QPushButton>(action == Action::Add ? "AddRecord" : "DeleteRecord");
    QTableView *grid = run.child<QTableView>("Grid1");
    const std::array<QString, 6> typed = {QStringLiteral("0"),  QStringLiteral("Psalms"),
                                          QStringLiteral("23"), QStringLiteral("1"),
                                          QStringLiteral("The LORD is my shepherd; I shall not want."),
                                          QStringLiteral("Comfort")};
    for (auto _ : state) {
        state.PauseTiming();
        if (action == Action::Add) {
            for (std::size_t i = 1; i < typed.size(); ++i)
                run.child<QLineEdit>(qPrintable(QStringLiteral("Fieldboxes%1").arg(i)))->setText(typed[i]);
        } else {
            // The user picks a record in the middle of the list.
            emit grid->clicked(grid->model()->index(list.records / 2, 0));
        }
        state.ResumeTiming();

        button->click();
        const bool painted = untilPainted(state, run.paints);

        state.PauseTiming();
        const qint32 expected = list.records + (action == Action::Add ? 1 : -1);
        bool fine = painted && run.store.recordCount() == expected && nothingReported(state, run.host);
        if (fine && !copy.restore(state))
            fine = false;
        if (fine)
            fine = !run.store.open();
        state.ResumeTiming();
        if (!fine) {
            if (!painted || run.store.recordCount() != list.records)
                state.SkipWithError("the rebuilt list is not as expected");
            break;
        }
    }
    run.closeEditor();
}

} // namespace

BenchCase editorLoadCase()
{
    BenchCase c;
    c.key = "editor";
    c.title = "Editor load through the real widgets, offscreen (made, count, fillGrid, shown, painted)";
    c.referenceTitle = "one buffered sequential read of the same file";
    c.ours = editorLoadWork;
    c.reference = bufferedSequentialRead;
    c.bars = {{32767, 10.0}};
    c.scaleBars = {{100000, 5000, 25.0}};
    return c;
}

BenchCase addRecordCase()
{
    BenchCase c;
    c.key = "add";
    c.title = "Add clicked in the open editor with a new record typed, until the grid is painted again";
    c.referenceTitle = "sortList at the same size";
    c.ours = [](benchmark::State &state, const VerseList &list) { editorActionWork(state, list, Action::Add); };
    c.reference = sortFileWork;
    c.bars = {{32767, 2.5}};
    return c;
}

BenchCase deleteRecordCase()
{
    BenchCase c;
    c.key = "delete";
    c.title = "Delete clicked in the open editor on a record in the middle, until the grid is painted again";
    c.referenceTitle = "sortList at the same size";
    c.ours = [](benchmark::State &state, const VerseList &list) { editorActionWork(state, list, Action::Delete); };
    c.reference = sortFileWork;
    c.bars = {{32767, 2.5}};
    return c;
}
