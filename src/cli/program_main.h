#pragma once

#include <QString>

QString programName();
QString programVersion();

// The program started with arguments: a Qt command-line application, no windows.
int runCommandLineProgram(int argc, char **argv);
