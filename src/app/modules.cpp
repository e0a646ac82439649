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
    // Bound lazily, as the system binds a program's own libraries. The modules are built and
    // installed with the program, so each call finds its function; binding them all at
    // load costs the main window's first paint about half a millisecond, which its bar
    // cannot spare.
    void *module = ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!module) {
        error = QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    void *entry = ::dlsym(module, symbol);
    if (!entry)
        error = QString::fromLocal8Bit(::dlerror());
    return entry;
}
