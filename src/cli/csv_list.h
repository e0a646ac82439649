#pragma once

#include "store/verse_record.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

// The list as CSV (RFC 4180): UTF-8, rows ended by CR LF, a header row naming the
// columns book, chapter, verse, text, topic and hidden. Texts are the stored ones without
// the blanks that fill their fields, in the characters of listtext; a field is quoted
// when it holds a quote, a comma, a line break or a leading blank, so that spreadsheets
// keep every one of them.
namespace csvlist {

QByteArray header();
// Appends one record's row.
void appendRow(QByteArray &out, const VerseRecord &record);

struct Parsed {
    // The rows in the file's order, when every row is sound.
    std::vector<VerseRecord> records;
    // "line N: reason" for each row the list cannot take; none when the file is sound.
    QStringList problems;
    // "line N: …" for each text longer than its field, which is stored cut.
    QStringList cuts;
};

// Reads a CSV file of the list. The header names the columns in any order; hidden may be
// missing (its number is then 0), every other column must be there. Each row is checked
// by the edit fields' rules: numbers are signed 16-bit whole numbers, blanks around them
// allowed and fractions rounded half to even; texts must hold only characters the list
// can store. Line numbers count the file's lines from 1; a row that spans lines (a
// quoted line break) is named by the line it starts on.
Parsed parse(QByteArrayView bytes);

} // namespace csvlist
