#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

// The bookmarks file the SWORD Bible readers on the desktop keep (BibleTime in
// ~/.bibletime/bookmarks.xml, Xiphos in ~/.xiphos/bookmarks/bookmarks.xml): a root
// element SwordBookmarks holding Folder elements, nested to any depth and named by their
// caption, and empty Bookmark elements. A bookmark names its place by `key`, an English
// reference such as "John 3:16-18", its work by `modulename` and `moduledescription`,
// and carries a note in `description`; BibleTime lists it by its `title`, and files
// written before titles existed name it by `caption`.
namespace bookmarksxml {

struct Bookmark {
    // The line of the file the bookmark starts on, counted from 1.
    qint64 line = 0;
    QString key;
    QString module;
    // The caption of the innermost folder that holds it, else its description, else its
    // caption; blanks around it removed.
    QString topic;
};

struct Parsed {
    std::vector<Bookmark> bookmarks;
    // "line N: reason" when the file is no sound XML; the bookmarks are then empty.
    QStringList problems;
};

// Whether `bytes` are XML whose root element is SwordBookmarks.
bool isBookmarksFile(QByteArrayView bytes);

Parsed parse(QByteArrayView bytes);

// One entry of the list as a bookmark.
struct Written {
    QString key;
    QString module;
    QString moduleDescription;
    QString title;
    // The topic, which also names the bookmark's folder; entries without one stand
    // outside every folder.
    QString topic;
};

// The bookmarks file of `bookmarks`: one folder per topic, in the order the topics first
// appear, each holding its bookmarks in their order.
QByteArray write(const std::vector<Written> &bookmarks);

} // namespace bookmarksxml
