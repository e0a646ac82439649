#include "andbible_backup.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

namespace andbible {

bool looksLikeZip(QByteArrayView bytes)
{
    // A zip begins with its first file's header, or with the end of its directory when
    // it holds no file.
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

Backup readBackupWithModule(const QString &programFolder, QByteArrayView bytes)
{
    Backup backup;
    const QByteArray module = QFile::encodeName(QDir(programFolder).filePath(QLatin1String(kBackupModuleName)));
    void *handle = dlopen(module.constData(), RTLD_NOW | RTLD_LOCAL);
    auto read = handle ? reinterpret_cast<ReadBackupFunction>(dlsym(handle, kReadBackupSymbol)) : nullptr;
    if (!read) {
        backup.problem = QStringLiteral("the module that reads backups cannot be loaded: %1").arg(QString::fromLocal8Bit(dlerror()));
        return backup;
    }
    const QByteArray copy = bytes.toByteArray();
    read(&copy, &backup);
    return backup;
}

} // namespace andbible
