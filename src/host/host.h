#pragma once

#include <QDateTime>
#include <QSize>
#include <QString>

#include <memory>

#include <functional>

class WallClockEvents;
class QWidget;

// How far long work has come, reported by the work itself from the thread it runs on.
class WorkProgress {
public:
    virtual ~WorkProgress() = default;
    // The number of steps the work takes; without one the dialog shows that it is busy.
    virtual void setTotal(qint64 total) = 0;
    virtual void setDone(qint64 done) = 0;
    // True once the user has asked the work to stop. Work that can stop looks between its
    // steps and then ends at once, leaving nothing half done: no print job sent, no list
    // replaced. Work past its last look ends as it would have.
    virtual bool cancelled() const = 0;
};

// Everything the windows need from the desktop that a test must be able to replace: the
// message box, the clock, random numbers, sound, the busy pointer, the program's folder
// and letting pending events run. The real implementation sits on Qt; tests use a fake
// with a fixed clock, scripted answers and a record of what was asked for.
// The buttons of a message box: OK alone, or OK and Cancel with the information sign.
enum class MessageButtons { Ok, OkCancel };
// The button that closed a message box.
enum class MessageAnswer { Ok, Cancel };

class Host {
public:
    virtual ~Host() = default;

    // Modal message box. An empty title gives the program's title, "Orvane".
    virtual MessageAnswer messageBox(const QString &prompt, MessageButtons buttons = MessageButtons::Ok,
                                     const QString &title = QString()) = 0;

    virtual QDateTime now() = 0;
    // Fires when now() jumps: the system clock was set or the time zone changed.
    virtual WallClockEvents &wallClockEvents() = 0;
    // Seeds the random numbers from the clock.
    virtual void seedRandomFromClock() = 0;
    // A random number r with 0 <= r < 1, single precision as the list's picks expect.
    virtual float randomFraction() = 0;

    // Plays a wave file and returns at once; a file that is missing, is no wave the player
    // reads or is too large to load gives the default sound.
    virtual void playSound(const QString &fileName) = 0;

    // The busy pointer over one window, or over the whole screen when `window` is null.
    virtual void setBusy(QWidget *window, bool busy) = 0;

    // The folder of the sounds that come with the program: the program's own folder, or
    // the data folder of a system-wide install.
    virtual QString soundFolder() = 0;
    // Lets every waiting window event run: repaints, clicks, timer ticks.
    virtual void processPendingEvents() = 0;
    // The screen's size in pixels, for centring windows.
    virtual QSize screenSize() = 0;

    // How long a piece of work may take, as its caller can tell before it starts.
    enum class WorkLength {
        // A few milliseconds (rewriting a short list): a thread of its own would cost more
        // than the work, and no window could show anything meanwhile anyway.
        Milliseconds,
        // Up to seconds (printing a long list, rewriting a large one).
        Seconds,
    };

    // Runs work and returns when it has ended. Work of `Seconds` runs on a thread of its
    // own while the windows keep painting and the clock ticking; meanwhile they take no
    // clicks, keys or close requests, and work that lasts longer than half a second shows
    // `label` and its progress in a dialog, whose Cancel the work sees through its
    // progress. Work of `Milliseconds` runs at once on the windows' thread, which handles
    // no event until it has ended. The work must not touch the windows or the host.
    // Long work cannot be started twice: while it runs, workRunning() is true and a second
    // call returns false without running its work, so an action checks workRunning()
    // before it changes anything.
    virtual bool runLongWork(const QString &label, WorkLength length,
                             const std::function<void(WorkProgress &)> &work) = 0;
    virtual bool workRunning() const = 0;

    static QString programTitle() { return QStringLiteral("Orvane"); }
};
