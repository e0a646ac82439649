#pragma once

#include <QString>

#include "bench_case.h"

// One function per case. A new case is a function here, its file in bench/, and one line
// in benchCases().
BenchCase startUpStoreCase();
BenchCase sortFileCase();
BenchCase selectionSortCase();
BenchCase editorLoadCase();
BenchCase addRecordCase();
BenchCase deleteRecordCase();
BenchCase printListCase();
BenchCase printMemoryCase();
// bench/case_bible.cpp
BenchCase bibleOpenCase();
BenchCase bibleFillCase();
BenchCase bibleLoadCase();

// Workloads other cases measure themselves against.

// The main window's store work at load: open, count, read the picked record.
void startUpStoreWork(benchmark::State &state, const VerseList &list);
// One buffered sequential read of the whole data file: the floor for anything that has to
// look at every record.
void bufferedSequentialRead(benchmark::State &state, const VerseList &list);
// sortList on a copy of the list, put back between timings.
void sortFileWork(benchmark::State &state, const VerseList &list);
// The I/O floor of any rebuild, once, in `folder`: "Pellan.Dat" read into a buffer of its
// own, written as a new file renamed over "Tmp.Tmp", and as a new file synced and renamed
// over "Pellan.Dat", then the folder synced. Returns what failed, or nullptr.
const char *rebuildIoFloor(const QString &folder);

// The whole-program samples of scripts/bench, one per process (bench/samples.cpp):
// `--sample KIND` in a folder holding "Pellan.Dat"; prints the wall and CPU seconds.
int runSample(const char *kind);
