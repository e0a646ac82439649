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
    sizeTwips(this, 8535, 5595);
    setFont(hostFont(QStringLiteral("MS Sans Serif"), 8.25));
    setColours(this, QColor(224, 224, 224), QColor(0, 0, 0));

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("txtabout"));
    m_text->setAccessibleName(QStringLiteral("Help text"));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setTabChangesFocus(true);
    m_text->setFont(hostFont(QStringLiteral("MS Sans Serif"), 9.75));
    m_text->setPlainText(QStringLiteral("Text1"));
    setColours(m_text, QColor(255, 255, 255), QColor(0, 0, 0));
    placeTwips(m_text, 120, 120, 8295, 4575);
    m_text->installEventFilter(this);

    m_ok = makeButton(this, "cmdAbout", QStringLiteral("OK"), 3480, 4920, 1455, 495);
    m_ok->setDefault(true);

    setTabOrder(m_ok, m_text);
    setFocusProxy(m_ok);
    connect(m_ok, &QPushButton::clicked, this, &About::cmdAbout_Click);
}

void About::Form_Load()
{
    centreOnScreen();
    // The text uses CR LF breaks; the text box shows each as one line break.
    m_text->setPlainText(helpText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_ok->setFocus();
}

bool About::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress
        && pressesOk(static_cast<QKeyEvent *>(event))) {
        m_ok->click();
        return true;
    }
    return Form::eventFilter(watched, event);
}

void About::keyPressEvent(QKeyEvent *event)
{
    if (pressesOk(event)) {
        m_ok->click();
        return;
    }
    Form::keyPressEvent(event);
}

void About::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (stillLoaded())
        cmdAbout_Click();
}

void About::cmdAbout_Click()
{
    forms().unload(FormId::About);
    forms().show(FormId::Calendar);
}
