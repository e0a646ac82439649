#include "list_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace {

const char kOriginal[] = "Original.Dat";
const char kData[] = "Pellan.Dat";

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
{
    const QString original = QDir(m_folder).filePath(QLatin1String(kOriginal));
    if (!QDir().mkpath(m_folder) || !QDir::setCurrent(m_folder)
        || (QFileInfo(original).size() != list.bytes.size() && !writeWhole(original, list.bytes))) {
        state.SkipWithError("cannot make a copy of the list");
        return;
    }
    m_ok = restore(state);
}

bool ListCopy::restore(benchmark::State &state)
{
    if ((::unlink(kData) != 0 && errno != ENOENT) || ::link(kOriginal, kData) != 0) {
        state.SkipWithError("cannot put the list back");
        return false;
    }
    return true;
}

bool ListCopy::rewrite(benchmark::State &state)
{
    if ((::unlink(kData) != 0 && errno != ENOENT) || !writeWhole(QLatin1String(kData), m_list.bytes)) {
        state.SkipWithError("cannot write the list");
        return false;
    }
    return true;
}
