#pragma once

#include "store/store_error.h"
#include "store/store.h"

#include <QString>
#include <QtGlobal>

// The store work of the main window, apart from its widgets: opening and counting the
// list (Store::open), and reading the picked record. The window runs exactly this at
// every load and at "Next Verse", and the benchmarks time the same code without a window.

// The values a picked record puts on the main window, each as stored, blanks included.
struct PickedVerse {
    QString text;
    QString book;
    QString chapter;
    QString verse;
    QString topic;
    // False until the picked record has been read; an empty list never gets there.
    bool picked = false;
};

// The record number a random r (0 <= r < 1) picks from `count` records: 1 to `count`, and
// 1 when there are none.
qint32 pickFrom(qint32 count, double r);

// Reads record `pickNo` of `count` alone and takes its fields into `verse`. Nothing is
// read or taken when `pickNo` is not one of the `count` records.
MaybeError readPicked(const Store &store, qint32 count, qint32 pickNo, PickedVerse &verse);
