#pragma once

#include "ui/form.h"

class QPlainTextEdit;
class QPushButton;

// The help window: the usage text and one OK button, which leads back to the main window.
class About final : public Form {
    Q_OBJECT
public:
    explicit About(FormContext &context);

    void load() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The window manager's close request (its close button, Alt+F4) does what OK does,
    // so the main window never stays hidden behind a help window that went.
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createControls();
    void okClicked();

    // The controls, with their object names of the window's layout.
    QPlainTextEdit *m_helpText = nullptr; // txtabout
    QPushButton *m_okButton = nullptr;    // cmdAbout
};
