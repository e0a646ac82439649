#pragma once

#include "bible_library.h"

#include <QList>
#include <QString>

// The Bible the editor fills verses from: the one the user chose last, while it is still
// installed; else the King James Version, else the first English Bible, else the first.
// Empty when no Bible is installed.
QString chosenBible(const QList<BibleInfo> &bibles);
// Makes `name` the choice for the next fills, kept in the program's settings.
void chooseBible(const QString &name);
