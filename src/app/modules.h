#pragma once

#include <QString>

// The program keeps in modules of its own what takes long to load and only some runs
// need: the windows (so a verse in the terminal never loads Qt Widgets), the Bibles (the
// SWORD library holds tens of megabytes once loaded), the start-up sound's player (Qt
// Multimedia would delay the main window's first paint) and the desktop notification (Qt
// D-Bus would slow every command in the terminal). Each lies beside the program under its
// full file name, and each is loaded the same way, here: only the program's entry knows
// that they are modules; the code below it is handed what they make.

// The file `fileName` in the program's own folder, links resolved. No Qt application
// need exist yet.
QString modulePath(const char *fileName);

// Loads the module at `path` and returns its entry named `symbol`, or null with the
// system's reason in `error`. A module stays loaded to the end of the program: what it made
// may outlive the call, and Qt's exit handlers may still run its code.
void *loadModuleEntry(const QString &path, const char *symbol, QString &error);

template <class Function>
Function loadModuleEntry(const QString &path, const char *symbol, QString &error)
{
    return reinterpret_cast<Function>(loadModuleEntry(path, symbol, error));
}

// A module's entry, loaded at the first call of get(), for what only some runs need.
template <class Function>
class ModuleEntry {
public:
    ModuleEntry(QString path, const char *symbol)
        : m_path(std::move(path))
        , m_symbol(symbol)
    {
    }

    // The entry; null when the module cannot be loaded, which error() then tells. Only
    // the first call tries.
    Function get()
    {
        if (!m_tried) {
            m_tried = true;
            m_entry = loadModuleEntry<Function>(m_path, m_symbol, m_error);
        }
        return m_entry;
    }
    const QString &error() const { return m_error; }

private:
    QString m_path;
    const char *m_symbol;
    Function m_entry = nullptr;
    QString m_error;
    bool m_tried = false;
};
