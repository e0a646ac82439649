/*
 * Creates the program's windows on demand, keeps at most one loaded form per FormId, and ends the
 * program once none is loaded. A form may be built early and wait in m_built; its first show moves
 * it to m_forms and runs its load handler. Unloading empties the slot at once but defers both the
 * deletion and the check for remaining forms to the event loop.
 */
#include "form_registry.h"

#include "editor/editor.h"
#include "help/about.h"
#include "mainwin/calendar.h"
#include "store/store.h"

#include <algorithm>

FormRegistry::FormRegistry(Host &host, Store &store, PrinterFactory &printers, BibleLibrary *bibles,
                           std::function<void(int)> quit)
    : m_context{host, *this, store, printers, bibles}
    , m_quit(std::move(quit))
{
}

FormRegistry::~FormRegistry()
{
    for (QPointer<Form> &form : m_forms)
        delete form.data();
}

QPointer<Form> &FormRegistry::slot(FormId id)
{
    return m_forms[static_cast<std::size_t>(id)];
}

QWidget *FormRegistry::form(FormId id) const
{
    return m_forms[static_cast<std::size_t>(id)].data();
}

Form *FormRegistry::create(FormId id)
{
    switch (id) {
    case FormId::Calendar:
        return new Calendar(m_context);
    case FormId::Editor:
        return new Editor(m_context);
    case FormId::About:
        return new About(m_context);
    }
    return nullptr;
}

void FormRegistry::build(FormId id)
{
    // Constructs the form without running its load handler, and does nothing if it is already
    // waiting or loaded.
    std::unique_ptr<Form> &built = m_built[static_cast<std::size_t>(id)];
    if (!built && !slot(id))
        built.reset(create(id));
}

Form *FormRegistry::load(FormId id)
{
    std::unique_ptr<Form> &built = m_built[static_cast<std::size_t>(id)];
    Form *form = built ? built.release() : create(id);
    // Registered before its load handler runs, so the handler can show itself.
    slot(id) = form;
    form->load();
    // The load may have ended the program or handed over to another window.
    return slot(id) == form ? form : nullptr;
}

void FormRegistry::show(FormId id)
{
    if (m_ending)
        return;
    Form *form = slot(id);
    if (!form)
        form = load(id);
    // The load handler may have unloaded this form or ended the program, so both are tested again
    // before showing.
    if (!form || m_ending)
        return;
    form->show();
    form->raise();
    form->activateWindow();
}

void FormRegistry::hide(FormId id)
{
    if (Form *form = slot(id))
        form->hide();
}

void FormRegistry::unload(FormId id)
{
    Form *form = slot(id);
    if (!form)
        return;
    // Cleared before the deferred deletion, so a show in the meantime creates a fresh form.
    slot(id) = nullptr;
    form->hide();
    // The window may be unloaded from inside one of its own handlers, so it goes once
    // control is back in the event loop.
    form->deleteLater();
    // Queued so that a handler can unload one form and then show another without the program
    // ending in between.
    QMetaObject::invokeMethod(&m_checks, [this] { endIfNoneLoaded(); }, Qt::QueuedConnection);
}

void FormRegistry::endIfNoneLoaded()
{
    if (std::none_of(m_forms.begin(), m_forms.end(), [](const QPointer<Form> &f) { return !f.isNull(); }))
        endProgram(0);
}

void FormRegistry::endProgram(int status)
{
    if (m_ending)
        return;
    // Set first, so that later calls to show or endProgram return at once.
    m_ending = true;
    m_context.store.close();
    for (std::unique_ptr<Form> &built : m_built)
        built.reset();
    for (QPointer<Form> &form : m_forms) {
        if (form) {
            form->hide();
            form->deleteLater();
        }
        form = nullptr;
    }
    m_quit(status);
}
