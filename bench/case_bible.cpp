#include "bench_host.h"
#include "cases.h"

#include "app/form_registry.h"
#include "bible/sword_library.h"
#include "editor/editor.h"
#include "print/printer.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QTableView>

#include <chrono>
#include <memory>
#include <thread>

// The verse fill from the installed SWORD Bibles: loading the library must not delay the
// editor's opening, and once it is loaded a fill must show within 50 ms of the focus.

namespace {

constexpr qint32 kRecords = 299;
constexpr auto kFillBar = std::chrono::milliseconds(50);

class Paints final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

bool untilPainted(benchmark::State &state, const Paints &paints, int before)
{
    for (int round = 0; round < 1000 && paints.count == before; ++round)
        QCoreApplication::processEvents();
    if (paints.count != before)
        return true;
    state.SkipWithError("the editor did not paint");
    return false;
}

// The editor of the whole program, opened on the list as the main window leaves it.
struct BibleEditor {
    BibleEditor(benchmark::State &state, const VerseList &list, BibleLibrary *bibles)
        : host(list.folder)
        , bibles(bibles)
        , store(Store::listPathIn(list.folder))
    {
        if (MaybeError error = store.open()) {
            state.SkipWithError(error->message().toStdString().c_str());
            return;
        }
        ready = true;
    }
    ~BibleEditor() { close(); }

    Editor *editor() const { return forms ? qobject_cast<Editor *>(forms->form(FormId::Editor)) : nullptr; }
    QLineEdit *field(int index) const
    {
        return editor()->findChild<QLineEdit *>(QStringLiteral("Fieldboxes%1").arg(index));
    }
    // Shows the editor and runs the event loop until its grid has painted.
    bool open(benchmark::State &state)
    {
        forms = std::make_unique<FormRegistry>(host, store, host, bibles, [](int) {});
        forms->show(FormId::Editor);
        if (!editor()) {
            state.SkipWithError("the editor did not open");
            return false;
        }
        editor()->findChild<QTableView *>(QStringLiteral("Grid1"))->viewport()->installEventFilter(&gridPaints);
        if (!untilPainted(state, gridPaints, gridPaints.count))
            return false;
        if (host.messages.isEmpty())
            return true;
        state.SkipWithError(("the editor reported: " + host.messages.first()).toStdString().c_str());
        return false;
    }
    void close()
    {
        forms.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    BenchHost host;
    BibleLibrary *bibles;
    Store store;
    std::unique_ptr<FormRegistry> forms;
    Paints gridPaints;
    bool ready = false;
};

// Opening the editor with a library of Bibles that has not loaded yet; the reference
// opens it with none.
void openWork(benchmark::State &state, const VerseList &list, bool withBibles)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto bibles = withBibles ? std::make_unique<SwordLibrary>() : nullptr;
        auto run = std::make_unique<BibleEditor>(state, list, bibles.get());
        state.ResumeTiming();
        const bool opened = run->ready && run->open(state);
        state.PauseTiming();
        run.reset();
        // A load still running is waited for here, outside the timing.
        bibles.reset();
        state.ResumeTiming();
        if (!opened)
            break;
    }
}

// Tab from the topic to the blank verse text, until the field has painted the verse.
void fillWork(benchmark::State &state, const VerseList &list)
{
    SwordLibrary bibles;
    BibleEditor run(state, list, &bibles);
    if (!run.ready || !run.open(state))
        return;
    // The library is loaded before the first timing, as it is once the editor has been
    // open for a moment.
    if (bibles.bibles().isEmpty()) {
        state.SkipWithError("no Bible is installed");
        return;
    }
    QLineEdit *text = run.field(Editor::TextField);
    QLineEdit *topic = run.field(Editor::TopicField);
    Paints textPaints;
    text->installEventFilter(&textPaints);
    run.field(Editor::BookField)->setText(QStringLiteral("Esther"));
    run.field(Editor::ChapterField)->setText(QStringLiteral("8"));
    run.field(Editor::VerseField)->setText(QStringLiteral("9"));
    for (auto _ : state) {
        state.PauseTiming();
        text->clear();
        topic->setFocus();
        QCoreApplication::processEvents();
        const int before = textPaints.count;
        state.ResumeTiming();

        text->setFocus(Qt::TabFocusReason);
        const bool painted = untilPainted(state, textPaints, before);

        state.PauseTiming();
        const bool filled = painted && text->text().startsWith(QStringLiteral("Then were the king"));
        state.ResumeTiming();
        if (!filled) {
            if (painted)
                state.SkipWithError("the verse text did not fill");
            break;
        }
    }
}

// Loading the library's module manager and listing the Bibles: what the editor spares
// its opening.
void loadWork(benchmark::State &state, const VerseList &)
{
    for (auto _ : state) {
        SwordLibrary bibles;
        benchmark::DoNotOptimize(bibles.bibles().size());
    }
}

} // namespace

BenchCase bibleOpenCase()
{
    BenchCase c;
    c.key = "bible-open";
    c.title = "Editor load with the SWORD Bibles not yet loaded (made, count, fillGrid, shown, painted)";
    c.referenceTitle = "the same editor load with no Bible library";
    c.ours = [](benchmark::State &state, const VerseList &list) { openWork(state, list, true); };
    c.reference = [](benchmark::State &state, const VerseList &list) { openWork(state, list, false); };
    c.sizes = {kRecords};
    c.bars = {{kRecords, 1.15}};
    return c;
}

BenchCase bibleFillCase()
{
    BenchCase c;
    c.key = "bible-fill";
    c.title = "Verse text filled on the focus from the loaded King James Version (Esther 8:9), until painted";
    c.referenceTitle = "a wait of 50 ms, the longest a fill may take";
    c.ours = fillWork;
    c.reference = [](benchmark::State &state, const VerseList &) {
        for (auto _ : state)
            std::this_thread::sleep_for(kFillBar);
    };
    c.sizes = {kRecords};
    c.bars = {{kRecords, 1.0}};
    return c;
}

BenchCase bibleLoadCase()
{
    BenchCase c;
    c.key = "bible-load";
    c.title = "Loading the SWORD module manager and listing the installed Bibles";
    c.ours = loadWork;
    c.sizes = {kRecords};
    return c;
}
