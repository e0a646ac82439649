#pragma once

#include "host/forms.h"

#include <QWidget>

class BibleLibrary;
class Host;
class PrinterFactory;
class Store;

// What every window is handed: the desktop services, the window registry, the shared
// store of the list, the print jobs and the installed Bibles.
struct FormContext {
    Host &host;
    Forms &forms;
    Store &store;
    PrinterFactory &printers;
    // The Bibles the editor fills verse texts from; null when there is no library to ask.
    BibleLibrary *bibles;
};

// A window of the program. The registry builds it and then runs load() once, the way
// the windows expect to be loaded; closing it through the window manager unloads it.
class Form : public QWidget {
    Q_OBJECT
public:
    Form(FormContext &context, FormId id);

    virtual void load() = 0;
    FormId formId() const { return m_id; }

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // True while this window is still the loaded one of its kind. Code that let events
    // run in between checks this before touching the window again.
    bool stillLoaded() const;
    // Centres the window on the screen, as each window does when it loads.
    void centreOnScreen();

    Host &host() const { return m_context.host; }
    Forms &forms() const { return m_context.forms; }
    Store &store() const { return m_context.store; }
    PrinterFactory &printers() const { return m_context.printers; }
    BibleLibrary *bibles() const { return m_context.bibles; }

private:
    FormContext &m_context;
    FormId m_id;
};
