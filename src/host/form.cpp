#include "form.h"

#include "host.h"

#include <QCloseEvent>

Form::Form(FormContext &context, FormId id)
    : m_context(context)
    , m_id(id)
{
}

void Form::closeEvent(QCloseEvent *event)
{
    // The registry decides what closing means; the widget itself is deleted by it.
    event->ignore();
    if (stillLoaded())
        forms().unload(m_id);
}

bool Form::stillLoaded() const
{
    return forms().form(m_id) == this;
}

void Form::centreOnScreen()
{
    const QSize screen = host().screenSize();
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
}
