#pragma once

#include "ui/form.h"

class QPlainTextEdit;
class QPushButton;

// The help window: the usage text and one OK button, which leads back to the main window.
//
// Its controls keep the object names of the window's layout, and each handler is named
// after its control and event: txtabout is the usage text, cmdAbout the "OK" button.
class About final : public Form {
    Q_OBJECT
public:
    explicit About(FormContext &context);

    void Form_Load() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The window manager's close request (its close button, Alt+F4) does what OK does,
    // so the main window never stays hidden behind a help window that went.
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createControls();
    void cmdAbout_Click();

    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_ok = nullptr;
};
