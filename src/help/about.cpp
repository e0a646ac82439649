/*
 * Builds the help window's controls in the constructor and fills in the usage text in load, which
 * also puts the focus on OK. Enter and Esc arrive by two routes, the filter on the text box and
 * the window's own key handler, and both click the button. A click and a close request both end in
 * okClicked, which unloads this window and shows the calendar.
 */
#include "about.h"

#include "help_text.h"
#include "ui/controls.h"
#include "ui/layout.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// OK is both the default and the cancel button: Enter and Esc press it from anywhere in
// the window, the text box included.
bool pressesOk(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Escape;
}

} // namespace

About::About(FormContext &context)
    : Form(context, FormId::About)
{
    createControls();
}

void About::createControls()
{
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("About Morningquill"));
    // No close control: the window is left through OK alone.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    // At 15 twips to a pixel this is 569 by 373 pixels.
    sizeTwips(this, 8535, 5595);
    setFont(hostFont(QStringLiteral("MS Sans Serif"), 8.25));
    setColours(this, QColor(224, 224, 224), QColor(0, 0, 0));

    m_helpText = new QPlainTextEdit(this);
    m_helpText->setObjectName(QStringLiteral("txtabout"));
    m_helpText->setAccessibleName(QStringLiteral("Help text"));
    m_helpText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab would otherwise type a tab character, and the keyboard could not move on to OK with it.
    m_helpText->setTabChangesFocus(true);
    m_helpText->setFont(hostFont(QStringLiteral("MS Sans Serif"), 9.75));
    m_helpText->setPlainText(QStringLiteral("Text1"));
    setColours(m_helpText, QColor(255, 255, 255), QColor(0, 0, 0));
    placeTwips(m_helpText, 120, 120, 8295, 4575);
    m_helpText->installEventFilter(this);

    m_okButton = makeButton(this, "cmdAbout", QStringLiteral("OK"), 3480, 4920, 1455, 495);
    m_okButton->setDefault(true);

    setTabOrder(m_okButton, m_helpText);
    setFocusProxy(m_okButton);
    connect(m_okButton, &QPushButton::clicked, this, &About::okClicked);
}

void About::load()
{
    centreOnScreen();
    // The text uses CR LF breaks; the text box shows each as one line break.
    m_helpText->setPlainText(helpText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_okButton->setFocus();
}

bool About::eventFilter(QObject *watched, QEvent *event)
{
    // The text box gets a key press before the window does and would use Enter itself; returning
    // true keeps the key from it.
    if (watched == m_helpText && event->type() == QEvent::KeyPress
        && pressesOk(static_cast<QKeyEvent *>(event))) {
        m_okButton->click();
        return true;
    }
    return Form::eventFilter(watched, event);
}

void About::keyPressEvent(QKeyEvent *event)
{
    if (pressesOk(event)) {
        m_okButton->click();
        return;
    }
    Form::keyPressEvent(event);
}

void About::closeEvent(QCloseEvent *event)
{
    // The registry discards the window, not Qt's close. A request that comes once the registry no
    // longer holds this window must not unload and show again, hence the check.
    event->ignore();
    if (stillLoaded())
        okClicked();
}

void About::okClicked()
{
    forms().unload(FormId::About);
    forms().show(FormId::Calendar);
}
