#pragma once

#include "store/verse_record.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Builds records and data files for tests.
VerseRecord makeRecord(const QString &book, int chapter, int verse, const QString &text,
                       const QString &topic, int hiddenNo = 0);
QByteArray encodeRecords(const QList<VerseRecord> &records);
void writeFileBytes(const QString &path, const QByteArray &bytes);
QByteArray readFileBytes(const QString &path);
// Decodes every whole record of a file.
QList<VerseRecord> readRecords(const QString &path);
// Five short records in no order of book or topic, so either sort moves them.
QList<VerseRecord> fiveShortRecords();
