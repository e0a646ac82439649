#pragma once

// The entry of the windows module: runs the program's windows until it ends and returns
// its exit status. The module lies beside the program and links Qt Widgets, which the
// program itself does not.
using RunWindowsFunction = int (*)(int &argc, char **argv);
inline constexpr const char *kWindowModuleName = "morningquill_windows.so";
inline constexpr const char *kRunWindowsSymbol = "morningquillRunWindows";
