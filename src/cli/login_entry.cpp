#include "login_entry.h"

#include <QDir>

#include <algorithm>

namespace loginentry {

namespace {

// One argument of an Exec line. One that holds a blank or a character the shell would
// read is put in double quotes, inside which " ` $ and \ take a backslash; the entry's
// string rules then double every backslash once more, and a literal % is written %%
// since % starts a field code.
QString quotedArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool plain = !argument.isEmpty()
        && std::none_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); });
    if (plain)
        return QString(argument).replace(u'%', QStringLiteral("%%"));
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return quoted;
}

} // namespace

QString fileName()
{
    return QStringLiteral("io.github.morningquill.Morningquill.desktop");
}

QString autostartFolder(const QString &configHome, const QString &home)
{
    const QString config = QDir::isAbsolutePath(configHome) ? configHome : QDir(home).filePath(QStringLiteral(".config"));
    return QDir::cleanPath(QDir(config).filePath(QStringLiteral("autostart")));
}

std::optional<QByteArray> entryText(const QStringList &command)
{
    QStringList exec;
    for (const QString &argument : command) {
        for (const QChar c : argument) {
            if (c.category() == QChar::Other_Control)
                return std::nullopt;
        }
        exec << quotedArgument(argument);
    }
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Morningquill\n"
                          "Comment=Greets you with a Bible verse from your own list of favourites\n"
                          "Icon=io.github.morningquill.Morningquill\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec.join(u' '))
        .toUtf8();
}

} // namespace loginentry
