#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The login entry: a desktop entry in the user's XDG autostart folder that every desktop
// following the XDG autostart rules starts at login.
namespace loginentry {

// The entry's file name, after the program's desktop id.
QString fileName();

// The autostart folder: $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when the
// variable is unset, empty or not an absolute path, as the base directory rules say.
QString autostartFolder(const QString &configHome, const QString &home);

// The entry that runs `command`, the program's absolute path first and then its
// arguments, each quoted by the desktop entry rules. Nothing when an argument holds a
// control character, which an Exec line cannot carry.
std::optional<QByteArray> entryText(const QStringList &command);

} // namespace loginentry
