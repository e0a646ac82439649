#pragma once

#include "host/forms.h"
#include "ui/form.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class Host;
class Store;

// Knows the program's three windows: builds one when it is first shown, runs its load
// handler, hides and discards it, and ends the program when the last one goes. Whether
// one is left is judged once the handler that unloaded a window has finished, since a
// handler may unload its own window before it shows another.
class FormRegistry final : public Forms {
public:
    // The windows are handed the host, the store, the print jobs and the Bibles (null for
    // none). `quit` is called once with the exit status when the program ends.
    FormRegistry(Host &host, Store &store, PrinterFactory &printers, BibleLibrary *bibles,
                 std::function<void(int)> quit);
    ~FormRegistry() override;

    // Builds a window ahead of its first show without loading it; show() then loads the
    // window built. The program builds its main window while the desktop's services are
    // still being reached, before the event loop runs.
    void build(FormId id);
    void show(FormId id) override;
    void hide(FormId id) override;
    void unload(FormId id) override;
    QWidget *form(FormId id) const override;
    void endProgram(int status) override;

private:
    Form *load(FormId id);
    Form *create(FormId id);
    QPointer<Form> &slot(FormId id);
    // Ends the program when no window is loaded.
    void endIfNoneLoaded();

    FormContext m_context;
    std::function<void(int)> m_quit;
    std::array<QPointer<Form>, 3> m_forms;
    // Windows built ahead and not yet loaded.
    std::array<std::unique_ptr<Form>, 3> m_built;
    bool m_ending = false;
    // Owns the queued checks for a window left, so none runs once the registry is gone.
    QObject m_checks;
};
