#include "app/window_entry.h"
#include "cli/list_location.h"
#include "cli/program_main.h"
#include "store/record_file.h"

#include <dlfcn.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

// The folder of the program itself, links resolved, as the windows module lies beside
// it. No Qt application exists yet to ask.
std::string programFolderPath()
{
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        return ".";
    path.resize(static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/'));
}

int runWindows(int &argc, char **argv)
{
    const std::string module = programFolderPath() + '/' + kWindowModuleName;
    void *handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "morningquill: cannot load the windows: %s\n", dlerror());
        return 1;
    }
    auto run = reinterpret_cast<RunWindowsFunction>(dlsym(handle, kRunWindowsSymbol));
    if (!run) {
        std::fprintf(stderr, "morningquill: cannot load the windows: %s\n", dlerror());
        return 1;
    }
    // The module stays loaded to the end: Qt's own exit handlers may still run its code.
    return run(argc, argv);
}

} // namespace

int main(int argc, char *argv[])
{
    // A write past the file-size limit (RLIMIT_FSIZE) would otherwise end the program at
    // once, in the middle of a save; ignored, the write fails with EFBIG, and the user is
    // told as for a full disk while the list stays as it was.
    std::signal(SIGXFSZ, SIG_IGN);
    returnLargeBuffersToSystem();
    // Without arguments, or with only the list to use, the program opens its windows; any
    // other argument asks for the command line, which answers in the terminal and never
    // loads the windows.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (windowsListOption(arguments))
        return runWindows(argc, argv);
    return runCommandLineProgram(argc, argv);
}
