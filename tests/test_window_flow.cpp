/*
 * Drives the main window, the editor and the help window through an AppFixture by pressing their
 * controls, and checks which windows are loaded and visible, what the data file holds and whether
 * it is open, how many sounds were requested and whether the program has ended. init() gives each
 * test a fresh fixture with a two-record file and the main window already shown. The close-path
 * test crosses starting states with their visible windows and three ways of closing: reach()
 * brings the program into a state and expectedAfter() predicts the result. Throughout, an
 * exitStatus of -1 means that the program still runs.
 */
#include "mainwin/calendar.h"
#include "support/app_fixture.h"
#include "support/record_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWindow>

#include <algorithm>

namespace {

// How many of this process's open descriptors hold `path`.
int descriptorsOf(const QString &path)
{
    // The links in /proc/self/fd name resolved paths, so the path is resolved in the same way. The
    // file must exist, since canonicalFilePath() is empty for a missing one.
    const QString file = QFileInfo(path).canonicalFilePath();
    int held = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    // Each descriptor has its own link, so a file opened twice by this process counts as 2.
    for (const QString &fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        held += QFileInfo(descriptors.filePath(fd)).symLinkTarget() == file ? 1 : 0;
    return held;
}

} // namespace

class TestWindowFlow : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The data file and the random number have to be ready before the show, because the first
        // show loads the window, opens the file and requests a sound.
        m_app = std::make_unique<AppFixture>();
        writeFileBytes(m_app->dataPath(),
                       encodeRecords({makeRecord("Genesis", 1, 1, "In the beginning", "Creation"),
                                      makeRecord("John", 3, 16, "For God so loved", "Love")}));
        m_app->host.randomNumbers = {0.0f};
        m_app->forms.show(FormId::Calendar);
    }
    void cleanup() { m_app.reset(); }

    void helpThenOkKeepsTheVerse()
    {
        const QString before = m_app->child<QLabel>(FormId::Calendar, "Info")->text();
        QWidget *calendar = m_app->forms.form(FormId::Calendar);

        m_app->child<QPushButton>(FormId::Calendar, "frmAbout")->click();
        QVERIFY(m_app->forms.isLoaded(FormId::About));
        QVERIFY(m_app->forms.form(FormId::About)->isVisible());
        QVERIFY(!calendar->isVisible());
        // The main window is hidden but stays loaded, which is what lets OK bring back the same
        // widget with the same verse.
        QVERIFY(m_app->forms.isLoaded(FormId::Calendar));
        QVERIFY(m_app->child<QPlainTextEdit>(FormId::About, "txtabout")->toPlainText().contains(
            QStringLiteral("Verse Change Form pane.")));

        // Changes the next draw, so that a reload on OK would work with another number. The
        // unchanged label and the sound count of 1 show that the window was only made visible
        // again.
        m_app->host.randomNumbers = {0.9f};
        m_app->child<QPushButton>(FormId::About, "cmdAbout")->click();

        QVERIFY(!m_app->forms.isLoaded(FormId::About));
        QCOMPARE(m_app->forms.form(FormId::Calendar), calendar);
        QVERIFY(calendar->isVisible());
        QCOMPARE(m_app->child<QLabel>(FormId::Calendar, "Info")->text(), before);
        QCOMPARE(m_app->host.sounds.size(), 1);
    }

    void helpKeysPressOk_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }
    void helpKeysPressOk()
    {
        QFETCH(int, key);
        m_app->child<QPushButton>(FormId::Calendar, "frmAbout")->click();
        // The key goes to the text box, not to the button, so it has to reach OK even while the
        // text has the focus.
        QTest::keyClick(m_app->child<QPlainTextEdit>(FormId::About, "txtabout"), Qt::Key(key));
        QVERIFY(!m_app->forms.isLoaded(FormId::About));
        QVERIFY(m_app->forms.form(FormId::Calendar)->isVisible());
    }

    void editReplacesTheMainWindow()
    {
        m_app->child<QPushButton>(FormId::Calendar, "GotoEdit")->click();
        QVERIFY(m_app->forms.isLoaded(FormId::Editor));
        QVERIFY(!m_app->forms.isLoaded(FormId::Calendar));
        // Unloading the main window must not end the program here, because the editor has taken
        // its place.
        QCOMPARE(m_app->exitStatus, -1);
    }

    void exitEndsTheProgramAndClosesFiles()
    {
        // The loaded main window holds the data file open. Checking for 1 first gives the 0 after
        // the exit its meaning.
        QCOMPARE(descriptorsOf(m_app->dataPath()), 1);
        m_app->child<QPushButton>(FormId::Calendar, "Command2")->click();
        QCOMPARE(m_app->exitStatus, 0);
        QVERIFY(!m_app->forms.isLoaded(FormId::Calendar));
        QCOMPARE(descriptorsOf(m_app->dataPath()), 0);
    }

    // The program builds its main window before the event loop runs: built, it is neither
    // loaded nor shown and holds no file, and its first show loads that same window.
    void mainWindowBuiltAheadLoadsAtItsFirstShow()
    {
        // init() has already shown a main window, so this test needs a new fixture. The reset
        // comes first because make_unique would otherwise construct the second fixture while the
        // first still exists.
        m_app.reset();
        m_app = std::make_unique<AppFixture>();
        writeFileBytes(m_app->dataPath(), encodeRecords({makeRecord("John", 3, 16, "For God so loved", "Love")}));
        m_app->forms.build(FormId::Calendar);
        QVERIFY(!m_app->forms.isLoaded(FormId::Calendar));
        QCOMPARE(descriptorsOf(m_app->dataPath()), 0);
        QVERIFY(m_app->host.sounds.isEmpty());

        m_app->forms.show(FormId::Calendar);
        QVERIFY(m_app->window<QWidget>(FormId::Calendar)->isVisible());
        QVERIFY(m_app->child<QPlainTextEdit>(FormId::Calendar, "txtcalendar")
                    ->toPlainText()
                    .startsWith(QStringLiteral("For God so loved")));
        QCOMPARE(descriptorsOf(m_app->dataPath()), 1);
        QCOMPARE(m_app->host.sounds.size(), 1);

        // Built again once loaded, nothing changes; ended before any show, nothing is left.
        QWidget *shown = m_app->forms.form(FormId::Calendar);
        // The same pointer afterwards shows that build() did not replace the loaded window.
        m_app->forms.build(FormId::Calendar);
        QCOMPARE(m_app->forms.form(FormId::Calendar), shown);
        m_app.reset();
        // Counts the windows through QApplication, because the fixture is already destroyed at the
        // first count, and because a window that is built but not loaded has to be found too.
        const auto mainWindows = [] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            return std::count_if(windows.cbegin(), windows.cend(),
                                 [](const QWidget *w) { return w->objectName() == u"Calendar"; });
        };
        QCOMPARE(mainWindows(), 0);
        m_app = std::make_unique<AppFixture>();
        m_app->forms.build(FormId::Calendar);
        QCOMPARE(mainWindows(), 1);
        // The window was built but never shown; ending the program must delete it all the same.
        m_app->forms.endProgram(0);
        QCOMPARE(m_app->exitStatus, 0);
        QCOMPARE(mainWindows(), 0);
    }

    // The program loads the main window's fonts before it builds the window; a font missing
    // from that list would load later, while the first paint waits for it.
    void everyFontOfTheMainWindowIsListed()
    {
        const QList<QFont> listed = Calendar::fonts();
        QWidget *calendar = m_app->forms.form(FormId::Calendar);
        QVERIFY(listed.contains(calendar->font()));
        // findChildren() walks the whole tree, so the inner widgets of a control, such as a text
        // box's viewport, need a listed font as well. The failure message names the control and
        // its font.
        for (const QWidget *control : calendar->findChildren<QWidget *>())
            QVERIFY2(listed.contains(control->font()),
                     qPrintable(control->objectName() + u' ' + control->font().toString()));
    }

    void reloadClosesTheHeldFileFirst()
    {
        // One descriptor before and one after the reload: had the first window left its file open,
        // the second count would be 2. The two sounds come from the load in init() and from this
        // reload.
        QCOMPARE(descriptorsOf(m_app->dataPath()), 1);
        m_app->child<QPushButton>(FormId::Calendar, "GotoEdit")->click();
        m_app->forms.show(FormId::Calendar);
        QCOMPARE(descriptorsOf(m_app->dataPath()), 1);
        QCOMPARE(m_app->host.sounds.size(), 2);
    }

    void editorHelpShowsTheHelpOverTheEditor()
    {
        openEditor();
        QWidget *editor = m_app->forms.form(FormId::Editor);
        m_app->child<QPushButton>(FormId::Editor, "frmAbout")->click();
        QVERIFY(m_app->forms.form(FormId::About)->isVisible());
        QCOMPARE(m_app->forms.form(FormId::Editor), editor);
        // Unlike the main window, the editor stays visible while the help is open.
        QVERIFY(editor->isVisible());
    }

    void okAfterEditorHelpReloadsTheMainWindowAndDropsTheEdit()
    {
        openEditor();
        const QByteArray before = readFileBytes(m_app->dataPath());
        // This text is typed but not stored, so the file bytes read above must be unchanged at the
        // end.
        m_app->child<QLineEdit>(FormId::Editor, "Fieldboxes1")->setText(QStringLiteral("Typed"));
        m_app->child<QPushButton>(FormId::Editor, "frmAbout")->click();
        // The reload draws this number, and with two records 0.9 leads to the John verse expected
        // below.
        m_app->host.randomNumbers = {0.9f};

        m_app->child<QPushButton>(FormId::About, "cmdAbout")->click();

        QVERIFY(!m_app->forms.isLoaded(FormId::About));
        QVERIFY(!m_app->forms.isLoaded(FormId::Editor));
        QVERIFY(m_app->forms.form(FormId::Calendar)->isVisible());
        QCOMPARE(m_app->child<QLabel>(FormId::Calendar, "Info")->text(), QStringLiteral("John           3 : 16"));
        QCOMPARE(m_app->host.sounds.size(), 2);
        QCOMPARE(readFileBytes(m_app->dataPath()), before);
        QCOMPARE(m_app->exitStatus, -1);
    }

    void returnWithTheHelpOpenKeepsItAndOkChangesNothing()
    {
        openEditor();
        m_app->child<QPushButton>(FormId::Editor, "frmAbout")->click();
        m_app->host.randomNumbers = {0.9f};

        // Return unloads the editor and loads the main window, which accounts for the second
        // sound, while the help window stays open.
        m_app->child<QPushButton>(FormId::Editor, "ExitButton")->click();

        QVERIFY(!m_app->forms.isLoaded(FormId::Editor));
        QWidget *calendar = m_app->forms.form(FormId::Calendar);
        QVERIFY(calendar && calendar->isVisible());
        QVERIFY(m_app->forms.form(FormId::About)->isVisible());
        QCOMPARE(m_app->host.sounds.size(), 2);
        // Taken after Return has loaded the main window, so the later comparison covers only what
        // OK does.
        const QString shown = m_app->child<QLabel>(FormId::Calendar, "Info")->text();

        // Differs from the number Return drew, so that a new pick on OK would not simply repeat
        // the old draw. The sound count staying at 2 also rules out a reload.
        m_app->host.randomNumbers = {0.0f};
        m_app->child<QPushButton>(FormId::About, "cmdAbout")->click();

        QVERIFY(!m_app->forms.isLoaded(FormId::About));
        QCOMPARE(m_app->forms.form(FormId::Calendar), calendar);
        QCOMPARE(m_app->child<QLabel>(FormId::Calendar, "Info")->text(), shown);
        QCOMPARE(m_app->host.sounds.size(), 2);
    }

    void closingTheEditorStoresNothingAndEndsTheProgram()
    {
        openEditor();
        const QByteArray before = readFileBytes(m_app->dataPath());
        m_app->child<QLineEdit>(FormId::Editor, "Fieldboxes1")->setText(QStringLiteral("Typed"));

        m_app->forms.form(FormId::Editor)->close();

        QVERIFY(!m_app->forms.isLoaded(FormId::Editor));
        QCOMPARE(readFileBytes(m_app->dataPath()), before);
        // Runs the event loop while it waits, so an end of the program that arrives after close()
        // has returned is accepted too.
        QTRY_COMPARE(m_app->exitStatus, 0);
    }

    // Every way of closing each window, from every state the windows can be in: the
    // program either shows a window and runs on, or shows none and has ended.
    void everyClosePathLeavesAWindowOrEnds_data()
    {
        // The enum values travel as plain ints, which QtTest can store without registering the
        // types; the test casts them back.
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("how");
        // The windows visible afterwards, in the order Calendar, Editor, About; empty when
        // the program has ended.
        QTest::addColumn<QString>("shown");

        struct Start {
            State state;
            const char *name;
        };
        const Start starts[] = {{MainWindow, "main window"},
                                {HelpFromMain, "help over the hidden main window"},
                                {EditorWindow, "editor"},
                                {HelpOverEditor, "help over the editor"},
                                {HelpAfterReturn, "help and the main window after Return"},
                                {HelpAfterEditorClosed, "help alone, the editor closed"},
                                {HelpAfterMainClosed, "help alone, the main window closed"}};
        const char *const ways[] = {"own button", "close event", "window manager's close request"};
        // Indexed by the number of the FormId, so the order must stay Calendar, Editor, About, as
        // in visibleIn() and in the button list of the test. In the same way ways[] follows the
        // order of How.
        const char *const names[] = {"Calendar", "Editor", "About"};
        for (const Start &start : starts) {
            for (FormId window : {FormId::Calendar, FormId::Editor, FormId::About}) {
                // A hidden or unloaded window offers nothing to close. Five states show one window
                // and two show two, which makes 9 windows and, with three ways each, 27 rows.
                if (!visibleIn(start.state, window))
                    continue;
                for (int how = OwnButton; how <= WindowManager; ++how) {
                    QTest::addRow("%s: %s by its %s", start.name, names[int(window)], ways[how])
                        << int(start.state) << int(window) << how << expectedAfter(start.state, window, How(how));
                }
            }
        }
    }
    void everyClosePathLeavesAWindowOrEnds()
    {
        QFETCH(int, start);
        QFETCH(int, window);
        QFETCH(int, how);
        QFETCH(QString, shown);
        reach(State(start));
        // Confirms that reach() arrived in the intended state; otherwise a wrong start could pass
        // for a wrong result of the close.
        QCOMPARE(visibleWindows(), visibleNamesIn(State(start)));

        QWidget *target = m_app->forms.form(FormId(window));
        switch (How(how)) {
        case OwnButton: {
            // One button per window, indexed by FormId: EXIT on the main window, Return on the
            // editor and OK on the help window.
            static const char *const buttons[] = {"Command2", "ExitButton", "cmdAbout"};
            m_app->child<QPushButton>(FormId(window), buttons[window])->click();
            break;
        }
        case CloseEvent:
            target->close();
            break;
        case WindowManager:
            // The platform's close request, spontaneous, as the title bar's close button
            // and Alt+F4 deliver it through the window manager.
            QVERIFY(target->windowHandle());
            target->windowHandle()->close();
            break;
        }
        // The close request and the handlers may leave events in the queue, so they are run before
        // the windows are compared.
        settle();

        QCOMPARE(visibleWindows(), shown);
        // An empty list must go together with exit status 0, and a visible window with -1, so
        // neither a windowless running program nor an ended one with a window passes.
        QCOMPARE(m_app->exitStatus, shown.isEmpty() ? 0 : -1);
        if (shown.isEmpty())
            QCOMPARE(descriptorsOf(m_app->dataPath()), 0);
    }

private:
    // HelpFromMain, HelpAfterEditorClosed and HelpAfterMainClosed all show the help alone but
    // differ underneath: in the first the main window is loaded and hidden, in the other two it
    // has been unloaded. They are kept apart because closing the help has to lead to the main
    // window from each of them.
    enum State {
        MainWindow,
        HelpFromMain,
        EditorWindow,
        HelpOverEditor,
        HelpAfterReturn,
        HelpAfterEditorClosed,
        HelpAfterMainClosed
    };
    // The table loops from OwnButton to WindowManager and uses the values as indexes, so they must
    // stay consecutive from 0.
    enum How { OwnButton, CloseEvent, WindowManager };

    // Names are separated by single spaces in the order Calendar, Editor, About, the form
    // visibleWindows() returns, so the two strings can be compared directly.
    static QString visibleNamesIn(State state)
    {
        switch (state) {
        case MainWindow:
            return QStringLiteral("Calendar");
        case EditorWindow:
            return QStringLiteral("Editor");
        case HelpOverEditor:
            return QStringLiteral("Editor About");
        case HelpAfterReturn:
            return QStringLiteral("Calendar About");
        // Covers the three states in which the help window stands alone.
        default:
            return QStringLiteral("About");
        }
    }
    static bool visibleIn(State state, FormId window)
    {
        static const char *const names[] = {"Calendar", "Editor", "About"};
        return visibleNamesIn(state).split(u' ').contains(QLatin1String(names[int(window)]));
    }
    // What the program shows after `window` was closed `how` in `state`, by the window
    // rules: EXIT ends the program, Return and the help window's OK lead to the main
    // window (the help window's close request does what OK does), and closing the main
    // window or the editor unloads it, the program ending when no window is left.
    static QString expectedAfter(State state, FormId window, How how)
    {
        // Starts from the visible names and removes the closed window. For Return in
        // HelpOverEditor, "Editor About" becomes "About" and then "Calendar About"; for a close
        // event on the editor it stays "About".
        QStringList left = visibleNamesIn(state).split(u' ');
        switch (window) {
        case FormId::Calendar:
            if (how == OwnButton)
                return QString();
            left.removeAll(QStringLiteral("Calendar"));
            break;
        case FormId::Editor:
            left.removeAll(QStringLiteral("Editor"));
            if (how == OwnButton)
                left.prepend(QStringLiteral("Calendar"));
            break;
        case FormId::About:
            // Holds for each way of closing and each state: from HelpOverEditor the editor goes as
            // well, so the main window is left alone.
            return QStringLiteral("Calendar");
        }
        // Closing the last window leaves an empty list, which joins to the empty string that
        // stands for an ended program.
        return left.join(u' ');
    }

    // Expects the main window shown by init() as its starting point and moves on by the same
    // buttons a user would press.
    void reach(State state)
    {
        const auto press = [this](FormId form, const char *button) {
            m_app->child<QPushButton>(form, button)->click();
            settle();
        };
        switch (state) {
        case MainWindow:
            break;
        case HelpFromMain:
            press(FormId::Calendar, "frmAbout");
            break;
        case EditorWindow:
            press(FormId::Calendar, "GotoEdit");
            break;
        case HelpOverEditor:
        case HelpAfterReturn:
        case HelpAfterEditorClosed:
        case HelpAfterMainClosed:
            // Four states share this route to the help over the editor and part ways afterwards.
            // HelpAfterMainClosed first goes through Return, as HelpAfterReturn does, and then
            // closes the main window that Return loaded.
            press(FormId::Calendar, "GotoEdit");
            press(FormId::Editor, "frmAbout");
            if (state == HelpAfterEditorClosed)
                m_app->forms.form(FormId::Editor)->close();
            if (state == HelpAfterReturn || state == HelpAfterMainClosed)
                press(FormId::Editor, "ExitButton");
            if (state == HelpAfterMainClosed)
                m_app->forms.form(FormId::Calendar)->close();
            // The direct close() calls above do not settle by themselves as press() does.
            settle();
            break;
        }
    }
    // Lets the event loop run what the handlers left for it.
    static void settle()
    {
        // Several passes, since an event handled in one pass may post another for the next.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    QString visibleWindows() const
    {
        QStringList names;
        for (FormId id : {FormId::Calendar, FormId::Editor, FormId::About}) {
            // form() can give null for a window that is not loaded, so the pointer is tested
            // before its visibility.
            if (QWidget *form = m_app->forms.form(id); form && form->isVisible())
                names.append(form->objectName());
        }
        return names.join(u' ');
    }

    void openEditor()
    {
        m_app->child<QPushButton>(FormId::Calendar, "GotoEdit")->click();
        QVERIFY(m_app->forms.isLoaded(FormId::Editor));
    }

    // Replaced for each test and each table row, so windows, sounds and exit status do not carry
    // over.
    std::unique_ptr<AppFixture> m_app;
};

// The tests create real widgets and need a QApplication, which the guiless variant of this macro
// would not provide.
QTEST_MAIN(TestWindowFlow)
#include "test_window_flow.moc"
