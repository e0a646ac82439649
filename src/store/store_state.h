#pragma once

#include "edit_lock.h"
#include "record_files.h"
#include "verse_record.h"

#include <QString>

#include <memory>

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
    // Held from the moment the editor opens until it closes: no other copy of the program
    // may change the list meanwhile.
    std::unique_ptr<EditLock> EditorLock;
    // What the last write that succeeded could not keep of the file it replaced (its owner
    // or permissions), for the window to tell; empty when everything was kept.
    MaybeError Notice;

    // Reads or writes record n of the data file through CurrentRecord.
    MaybeError readCurrent(qint32 recordNo) { return Files.read(FileNo, recordNo, CurrentRecord); }
    MaybeError writeCurrent(qint32 recordNo) { return Files.write(FileNo, recordNo, CurrentRecord); }
};

// Closes a data file still held, takes the next free file number as FileNo, names the
// data and scratch files and opens the data file in the current folder (creating it when
// it is missing), then counts its records into RecordCount. A list the user may read but
// not write opens for reading only. The temporary files a killed replace of either file
// left behind are removed first, unless an editor (of any copy of the program) has the
// list open and may be writing them.
MaybeError openDataFile(StoreState &state);
