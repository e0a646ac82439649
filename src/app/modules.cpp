#include "modules.h"

#include <QFile>

#include <algorithm>

#include <dlfcn.h>
#include <unistd.h>

QString modulePath(const char *fileName)
{
    QByteArray program(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", program.data(), static_cast<std::size_t>(program.size()));
    const qsizetype slash = length > 0 ? program.lastIndexOf('/', length - 1) : -1;
    const QByteArray folder = slash < 0 ? QByteArrayLiteral(".") : program.left(std::max<qsizetype>(slash, 1));
    return QFile::decodeName(folder) + u'/' + QLatin1String(fileName);
}

void *loadModuleEntry(const QString &path, const char *symbol, QString &error)
{
    // Every function is bound as the module loads, so a module that does not match the
    // program is refused here with the loader's reason, never midway through a run.
    void *module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        error = QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    void *entry = ::dlsym(module, symbol);
    if (!entry)
        error = QString::fromLocal8Bit(::dlerror());
    return entry;
}
