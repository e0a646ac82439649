#pragma once

#include <QString>

// A desktop notification of the list's verse: the reference as its summary, the verse as
// its body, shown under the program's name and icon.
struct Notification {
    QString appName;
    // The icon's name in the desktop's icon theme, or a file:// URI of an icon file.
    QString icon;
    QString summary;
    QString body;
};

// The entry of the notification module, which links Qt D-Bus so that the program does
// not: sends the notification and returns true, or false with the one-line reason it
// could not.
using NotifyFunction = bool (*)(const Notification *notification, QString *reason);
inline constexpr const char *kNotifyModuleName = "morningquill_notify.so";
inline constexpr const char *kNotifySymbol = "morningquillNotify";
