#pragma once

#include "verse_lists.h"

#include <benchmark/benchmark.h>

#include <QString>

// A folder of its own holding a list, for a case that rewrites it. Every rebuild writes
// a new file and renames it over "Pellan.Dat", so the old file is never written to; the
// original is kept under a second name, and putting it back is one hard link, without a
// byte written and without dirtying the page cache between two timings.
class ListCopy {
public:
    // Makes `name` inside the list's folder, or finds it from an earlier run of the case.
    ListCopy(benchmark::State &state, const VerseList &list, const QString &name);

    bool ok() const { return m_ok; }
    const QString &folder() const { return m_folder; }
    // The list in the folder, "Pellan.Dat".
    QString listPath() const;
    // Puts the original list back under "Pellan.Dat". False, with the run failed, when
    // it cannot.
    bool restore(benchmark::State &state);
    // Writes the list anew under "Pellan.Dat", for work that writes into the file itself.
    bool rewrite(benchmark::State &state);

private:
    const VerseList &m_list;
    QString m_folder;
    QString m_original;
    bool m_ok = false;
};
