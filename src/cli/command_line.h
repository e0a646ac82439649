#pragma once

#include "andbible_backup.h"
#include "notification.h"
#include "store/store_error.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class BibleLibrary;

// Shows a notification; the reason when it could not.
using SendNotification = std::function<std::optional<QString>(const Notification &)>;
// Reads the bookmarks of an AndBible backup.
using ReadBackup = std::function<andbible::Backup(QByteArrayView)>;

// What the command line takes from the program's modules, each loaded only when a command
// needs it, so the other commands start as fast as without them.
struct CommandLineModules {
    SendNotification notify;
    // Makes the user's Bibles.
    std::function<std::unique_ptr<BibleLibrary>()> makeBibles;
    ReadBackup readBackup;
};

// What the command line needs from the world, so a test can give it a folder of its own,
// catch what it prints and choose the random pick.
struct CommandLineContext {
    // Finds the list for an action that uses it, given the FILE of --list (empty when the
    // command line names none), and makes it ready as on a first start (see
    // list_location.h): its full path, or why it cannot be used.
    std::function<Expected<QString>(const QString &listOption)> findList;
    // Writes to standard output; false when the write failed.
    std::function<bool(QByteArrayView)> out;
    // Writes one line of text to standard error.
    std::function<void(const QString &)> err;
    // Standard input, which --import - reads.
    int in = 0;
    // A random number 0 <= r < 1, drawn after seeding from the clock.
    std::function<float()> random;
    SendNotification notify;
    // The icon to show a notification with.
    QString notificationIcon;
    // The user's Bibles, through which the bookmark formats read and write references;
    // made at the first call.
    std::function<BibleLibrary &()> bibles;
    ReadBackup readBackup;
    // The user's XDG autostart folder, where --autostart puts the login entry.
    QString autostartFolder;
    // The absolute path that starts this program at login: the installed launcher, or
    // the program itself where no launcher leads to it.
    QString loginProgram;
};

// The exit statuses: success, a failure to do what was asked, and a command line that
// asks for nothing the program does.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Runs the command line `arguments` (the program's name first) and returns the exit
// status. Messages go to standard error as one line each, beginning with the program's
// name.
int runCommandLine(const QStringList &arguments, const CommandLineContext &context);
