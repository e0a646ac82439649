/*
 * Turns a failed file action into text for the user, keeping the system's error number beside it
 * for callers to test.
 */
#include "store_error.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

QString StoreError::fileName() const
{
    return QFileInfo(path).fileName();
}

QString StoreError::folder() const
{
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

QString StoreError::message() const
{
    // One call fills all four places, so a "%1" inside a file name stays as it is.
    return QStringLiteral("Could not %1 \u201C%2\u201D in the folder \u201C%3\u201D: %4.")
        .arg(action, fileName(), folder(), reason);
}

StoreError StoreError::fromErrno(QString action, QString path, int errorNumber)
{
    return StoreError{std::move(action), std::move(path),
                      QString::fromLocal8Bit(std::strerror(errorNumber)), errorNumber};
}
