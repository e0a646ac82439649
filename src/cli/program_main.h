#pragma once

#include "command_line.h"

// The icon a notification names. An installed program names it as its desktop entry does,
// by the name the install gave it in the icon theme, so the notification server draws it
// from the desktop's theme at the size it wants. Run from the build tree, the program's
// icon is in no theme; the build puts a copy beside the program, named by its file:// URI.
QString notificationIcon(const QString &programFolder);

// The program started with arguments: a Qt command-line application, no windows, with
// what the program's modules give it.
int runCommandLineProgram(int argc, char **argv, const CommandLineModules &modules);
