#pragma once

#include "store/store_error.h"

#include <QString>
#include <QStringList>

#include <optional>

// Where the list lives, decided once when the program starts, for the windows and the
// command line alike:
//  1. the FILE of --list FILE, else of the environment variable MORNINGQUILL_LIST, taken
//     against the current folder when it is relative;
//  2. else Pellan.Dat in the program's folder, where the program lies with its list: an
//     install under ~/.local, or any folder the program was copied into with its list;
//  3. else, for a system-wide install, whose folder belongs to root, Pellan.Dat in the
//     user's own data folder, $XDG_DATA_HOME/morningquill (by default
//     ~/.local/share/morningquill), made on the first start with the starter list from
//     the install's data folder. Root is a user like any other here.
// Without a system-wide install rule 2 holds even where the program's folder has no list
// yet: the list is then made there, empty, as the store makes any missing list.
struct ListSettings {
    // The FILE of --list, empty when the command line names none.
    QString listOption;
    // The value of MORNINGQUILL_LIST, empty when unset.
    QString listVariable;
    // The folder a relative FILE is taken against.
    QString currentFolder;
    QString programFolder;
    // Built for a system-wide install (MORNINGQUILL_SYSTEM_INSTALL).
    bool systemWide = false;
    // The system-wide install's data folder, which holds the starter list.
    QString dataFolder;
    // $XDG_DATA_HOME and $HOME.
    QString dataHome;
    QString home;
};

struct ListLocation {
    // The list's full path; its companions (Tmp.Tmp, Pellan.pdf, the lock) lie beside it.
    QString listPath;
    // The starter list to copy to listPath when no list is there yet; empty for none.
    QString starterList;
};

// The settings of this build and this process's environment, for the FILE of --list.
ListSettings listSettings(const QString &programFolder, const QString &listOption);

ListLocation chooseList(const ListSettings &settings);

// Makes the list's folder and copies the starter list there, when the location asks for a
// starter list and no list is there yet (a dangling link counts as a list). Two copies of
// the program starting at once never see half a list: the copy is written under a name of
// its own and linked into place, and whichever comes second keeps the first one's list.
MaybeError prepareList(const ListLocation &location);

// chooseList() and prepareList() in one: the path of a list ready to open.
Expected<QString> findList(const ListSettings &settings);

// The command lines that open the windows are none at all and --list FILE alone (or
// --list=FILE). Gives FILE, empty for none, when `arguments` (the program's name first)
// is one of them; every other command line is the terminal's, which also tells the user
// about a --list without a file name.
std::optional<QString> windowsListOption(const QStringList &arguments);
