/*
 * Recognises, reads and writes the bookmarks XML with Qt's stream classes, one token at a time and
 * without building a tree. Recognition stops at the first element, while parsing runs to the end
 * and keeps a stack of open elements, so that each bookmark gets its topic from the folders around
 * it. Writing goes the other way: it groups the entries by topic first, then emits the loose ones
 * and one flat folder per topic. The functions share nothing but the root element's name.
 */
#include "bookmarks_xml.h"

#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace bookmarksxml {

namespace {

const QString kRoot = QStringLiteral("SwordBookmarks");

} // namespace

// The first start element decides, so the opening piece of a longer file is enough as long as it
// reaches the root tag. Input that is empty or no XML ends the loop through the reader's error
// state and gives false.
bool isBookmarksFile(QByteArrayView bytes)
{
    QXmlStreamReader reader(bytes.toByteArray());
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.name() == kRoot;
    }
    return false;
}

Parsed parse(QByteArrayView bytes)
{
    Parsed result;
    QXmlStreamReader reader(bytes.toByteArray());
    // The captions of the folders around the element being read, outermost first; an
    // element that is neither a folder nor a bookmark stands as an empty entry, so that
    // its end is matched.
    QStringList folders;
    // Holds one flag per open element, while `folders` grows only for folders. Inside root, Folder
    // "A" and a Bookmark it is false, true, false: the Bookmark's end pops false and leaves "A" in
    // place, the Folder's end pops true and removes it.
    QList<bool> isFolder;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto attributes = reader.attributes();
            const bool folder = reader.name() == u"Folder";
            // Pushed before the `continue` below, since elements that are skipped send an end
            // token too.
            isFolder << folder;
            if (folder)
                folders << attributes.value(QLatin1String("caption")).toString().trimmed();
            if (reader.name() != u"Bookmark")
                continue;
            Bookmark bookmark;
            bookmark.line = reader.lineNumber();
            bookmark.key = attributes.value(QLatin1String("key")).toString();
            bookmark.module = attributes.value(QLatin1String("modulename")).toString().trimmed();
            // The last caption that is not empty wins, so a bookmark in an unnamed folder inside
            // "Hope" gets the topic "Hope".
            for (const QString &caption : std::as_const(folders)) {
                if (!caption.isEmpty())
                    bookmark.topic = caption;
            }
            if (bookmark.topic.isEmpty())
                bookmark.topic = attributes.value(QLatin1String("description")).toString().trimmed();
            if (bookmark.topic.isEmpty())
                bookmark.topic = attributes.value(QLatin1String("caption")).toString().trimmed();
            result.bookmarks.push_back(std::move(bookmark));
        } else if (token == QXmlStreamReader::EndElement) {
            if (!isFolder.isEmpty() && isFolder.takeLast())
                folders.removeLast();
        }
    }
    if (reader.hasError()) {
        result.problems << QStringLiteral("line %1: the file is no sound XML: %2")
                               .arg(reader.lineNumber())
                               .arg(reader.errorString());
        result.bookmarks.clear();
    }
    return result;
}

QByteArray write(const std::vector<Written> &bookmarks)
{
    // Topics keep the order they first appear in; the entries without one come first,
    // outside every folder, where the readers list loose bookmarks.
    QStringList topics;
    // The pointers refer into `bookmarks`, which must stay unchanged until the writing is done.
    QHash<QString, std::vector<const Written *>> byTopic;
    for (const Written &bookmark : bookmarks) {
        // An empty vector here means the topic is new: topics B, A, B give the folders B, A.
        auto &entries = byTopic[bookmark.topic];
        if (entries.empty() && !bookmark.topic.isEmpty())
            topics << bookmark.topic;
        entries.push_back(&bookmark);
    }
    QByteArray out;
    // The writer ends its last line when it goes.
    {
        QXmlStreamWriter writer(&out);
        writer.setAutoFormatting(true);
        writer.setAutoFormattingIndent(1);
        writer.writeStartDocument();
        writer.writeDTD(QStringLiteral("<!DOCTYPE DOC>"));
        writer.writeStartElement(kRoot);
        writer.writeAttribute(QStringLiteral("syntaxVersion"), QStringLiteral("1"));
        auto writeBookmark = [&writer](const Written &bookmark) {
            writer.writeEmptyElement(QStringLiteral("Bookmark"));
            writer.writeAttribute(QStringLiteral("modulename"), bookmark.module);
            writer.writeAttribute(QStringLiteral("moduledescription"), bookmark.moduleDescription);
            writer.writeAttribute(QStringLiteral("key"), bookmark.key);
            writer.writeAttribute(QStringLiteral("description"), bookmark.topic);
            writer.writeAttribute(QStringLiteral("title"), bookmark.title);
        };
        // A null QString equals an empty one as a key, so this finds every entry without a topic.
        for (const Written *bookmark : byTopic.value(QString()))
            writeBookmark(*bookmark);
        for (const QString &topic : std::as_const(topics)) {
            writer.writeStartElement(QStringLiteral("Folder"));
            writer.writeAttribute(QStringLiteral("caption"), topic);
            for (const Written *bookmark : byTopic.value(topic))
                writeBookmark(*bookmark);
            writer.writeEndElement();
        }
        writer.writeEndElement();
        writer.writeEndDocument();
    }
    return out;
}

} // namespace bookmarksxml
