/*
 * Sets up a working folder with a kept original, then puts the list back into it between timings,
 * by hard link or by a full write. Both ways unlink the old name first, and a failure marks the
 * benchmark run as skipped.
 */
#include "list_copy.h"

#include "store/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace {

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.flush();
}

} // namespace

ListCopy::ListCopy(benchmark::State &state, const VerseList &list, const QString &name)
    : m_list(list)
    , m_folder(QDir(list.folder).filePath(name))
    , m_original(QDir(m_folder).filePath(QStringLiteral("Original.Dat")))
{
    // An original of the expected size counts as already written; its bytes are not compared.
    if (!QDir().mkpath(m_folder)
        || (QFileInfo(m_original).size() != list.bytes.size() && !writeWhole(m_original, list.bytes))) {
        state.SkipWithError("cannot make a copy of the list");
        return;
    }
    m_ok = restore(state);
}

QString ListCopy::listPath() const
{
    return Store::listPathIn(m_folder);
}

bool ListCopy::restore(benchmark::State &state)
{
    const QByteArray data = QFile::encodeName(listPath());
    // link() refuses a name that exists, so the old list goes first; ENOENT only means there was
    // none.
    if ((::unlink(data.constData()) != 0 && errno != ENOENT)
        || ::link(QFile::encodeName(m_original).constData(), data.constData()) != 0) {
        state.SkipWithError("cannot put the list back");
        return false;
    }
    return true;
}

bool ListCopy::rewrite(benchmark::State &state)
{
    // After restore() the list and m_original are one inode, so truncating the list in place would
    // empty the original as well. Unlinking first gives the write a file of its own.
    if ((::unlink(QFile::encodeName(listPath()).constData()) != 0 && errno != ENOENT)
        || !writeWhole(listPath(), m_list.bytes)) {
        state.SkipWithError("cannot write the list");
        return false;
    }
    return true;
}
