#pragma once

#include "record_files.h"
#include "verse_record.h"

#include <QString>

// The store state every window shares: the open data file, the names of the two files,
// the record count and the record buffers. The program owns one and hands it to each
// window by reference; a test makes a fresh one.
struct StoreState {
    RecordFiles Files;
    qint16 FileNo = 0;
    QString DataPath;
    QString TempPath;
    qint32 RecordCount = 0;
    VerseRecord CurrentRecord;
    VerseRecord SavedRecord;
    // "book" after Sort Book, "topic" after Sort Topic, empty until the first sort.
    QString SortKey;

    // Reads or writes record n of the data file through CurrentRecord.
    MaybeError readCurrent(qint32 recordNo) { return Files.read(FileNo, recordNo, CurrentRecord); }
    MaybeError writeCurrent(qint32 recordNo) { return Files.write(FileNo, recordNo, CurrentRecord); }
};

// Closes a data file still held, takes the next free file number as FileNo, names the
// data and scratch files and opens the data file in the current folder (creating it when
// it is missing), then counts its records into RecordCount.
MaybeError openDataFile(StoreState &state);
