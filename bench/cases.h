#pragma once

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
// bench/case_bible.cpp
BenchCase bibleOpenCase();
BenchCase bibleFillCase();
BenchCase bibleLoadCase();

// Workloads other cases measure themselves against.

// The main window's store work at load: open, count, read every record, pick.
void startUpStoreWork(benchmark::State &state, const VerseList &list);
// One buffered sequential read of the whole data file: the floor for anything that has to
// look at every record.
void bufferedSequentialRead(benchmark::State &state, const VerseList &list);
// SortFile on a copy of the list, put back between timings.
void sortFileWork(benchmark::State &state, const VerseList &list);
