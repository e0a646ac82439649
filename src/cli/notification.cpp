/*
 * Loads the notification module from the program's folder when a notification is sent and calls
 * its entry function; an empty result means success, a string the reason for failure.
 */
#include "notification.h"

#include <QDir>

#include <dlfcn.h>

std::optional<QString> sendNotification(const QString &programFolder, const Notification &notification)
{
    const QByteArray module = QFile::encodeName(QDir(programFolder).filePath(QLatin1String(kNotifyModuleName)));
    // RTLD_NOW resolves the module's functions here, so an unresolved one is reported as a load
    // error.
    void *handle = dlopen(module.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return QStringLiteral("cannot load the notification module: %1").arg(QString::fromLocal8Bit(dlerror()));
    auto notify = reinterpret_cast<NotifyFunction>(dlsym(handle, kNotifySymbol));
    if (!notify)
        return QStringLiteral("cannot load the notification module: %1").arg(QString::fromLocal8Bit(dlerror()));
    QString reason;
    if (!notify(&notification, &reason))
        return reason;
    return std::nullopt;
}
