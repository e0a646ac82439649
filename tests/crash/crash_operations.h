#pragma once

#include "store/store_error.h"
#include "store/store.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The operations that rewrite the user's list, as the crash test runs them: each one is
// run in a process of its own on a copy of a list and killed at some moment while it runs.
struct CrashOperation {
    // Names the operation on the command line of the process that runs it.
    QString name;
    // Its part of the kills of one run, relative to the other operations' parts.
    int share = 1;
    // The list the operation should leave, worked out from the list before without the
    // store's code, so the check does not trust what it checks.
    std::function<QByteArray(const QByteArray &before)> expected;
    // Runs the operation in the program folder `folder`. Everything before the moment the
    // program would begin the operation (opening the list as start-up does, say) happens
    // first; then `started()` is called, and only what follows may be cut off by the kill.
    std::function<MaybeError(const QString &folder, const std::function<void()> &started)> run;
    // A file the operation replaces with a copy of the new list before it puts the new
    // list in place ("Tmp.Tmp" for the sorts), or empty. A kill leaves it as it was or
    // holding all of the new list; once the new list is in place it holds all of it.
    QString scratch;
};

const std::vector<CrashOperation> &crashOperations();
const CrashOperation *findCrashOperation(const QString &name);

// The store of Pellan.Dat in `folder`, opened the way start-up opens it: leftovers of
// killed replaces removed, and the records counted.
std::unique_ptr<Store> openLikeStartUp(const QString &folder, MaybeError &error);
