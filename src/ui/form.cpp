#include "form.h"

#include "host/host.h"
#include "layout.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>

namespace {

// A plain top-level widget tells screen readers nothing of what it is. The main window
// and the editor are frames, the help window a dialog, each named by its caption.
QAccessibleInterface *formAccessible(const QString &className, QObject *object)
{
    if (className != u"Form")
        return nullptr;
    const auto *form = static_cast<Form *>(object);
    return new QAccessibleWidget(static_cast<QWidget *>(object),
                                 form->formId() == FormId::About ? QAccessible::Dialog : QAccessible::Window);
}

} // namespace

Form::Form(FormContext &context, FormId id)
    : m_context(context)
    , m_id(id)
{
    // Installing the same factory again does nothing.
    QAccessible::installFactory(formAccessible);
    // The window's look is its own: the program's style, a palette with every colour set
    // and a font with every property set, which its controls inherit.
    setStyle(programStyle());
    setPalette(programPalette());
    setFont(programFont());
}

bool Form::event(QEvent *event)
{
    // A style is not inherited from the window, so where the application's is another,
    // each control is given the window's before the window is first shown, when all of
    // them are made. A control with a style of its own keeps it.
    if (event->type() == QEvent::Polish && QApplication::style() != programStyle()) {
        for (QWidget *control : findChildren<QWidget *>())
            if (!control->isWindow() && !control->testAttribute(Qt::WA_SetStyle))
                control->setStyle(programStyle());
    }
    return QWidget::event(event);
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
