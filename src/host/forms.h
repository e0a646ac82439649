#pragma once

class QWidget;

// The program's three windows.
enum class FormId { Calendar, Editor, About };

// Loads, shows, hides and unloads the windows. A window asks for another one through
// this interface and never includes another window's header; only the program's entry
// knows all three.
class Forms {
public:
    virtual ~Forms() = default;

    // Shows a window, loading it first (and so running its load handler) when it is not
    // loaded.
    virtual void show(FormId id) = 0;
    // Makes a loaded window invisible; it stays loaded and keeps its contents.
    virtual void hide(FormId id) = 0;
    // Discards a window; a later show loads it afresh. When no window is loaded any more
    // once control is back in the event loop, the program ends; a handler may so unload
    // its own window and then show another. Unloading a window that is not loaded does
    // nothing.
    virtual void unload(FormId id) = 0;
    // The loaded window, or null.
    virtual QWidget *form(FormId id) const = 0;
    bool isLoaded(FormId id) const { return form(id) != nullptr; }
    // Ends the program at once: windows go without further handlers, files are closed.
    virtual void endProgram(int status = 0) = 0;
};
