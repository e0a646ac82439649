#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Lists of verse records the benchmarks run on. Each is made from a fixed seed, so every
// run and every machine times the same bytes: books from the 66 of the canon with real
// chapter counts, texts of 20 to 400 characters, and topics drawn from a short list so that
// many records share one, the way a list grown over years does.
struct VerseList {
    qint32 records = 0;
    // The file's exact contents, for cases that rewrite the file and must put it back.
    QByteArray bytes;
    // A folder holding this list alone as "Pellan.Dat", beside nothing else.
    QString folder;

    QString dataPath() const;
};

// The list of `records` records, generated and written once on first use and then shared
// by every case. The files live in one scratch folder that goes when the program ends.
const VerseList &verseList(qint32 records);

// The encoded records of a generated list, without touching any file.
QByteArray generateVerseList(qint32 records);
