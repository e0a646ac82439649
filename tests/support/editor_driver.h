#pragma once

#include "app_fixture.h"
#include "editor/editor.h"
#include "record_fixture.h"

#include <QByteArray>
#include <QString>

class QLineEdit;

// Drives the editor of an AppFixture through its real widgets, the way a user would:
// clicks on buttons and grid rows, typing into the fields.
struct EditorDriver {
    AppFixture &app;

    Editor *editor() const { return app.window<Editor>(FormId::Editor); }
    QLineEdit *field(int index) const;
    // Starts the program on the main window and opens the editor from its Edit button.
    void open() const;
    void click(const char *button) const;
    void clickRow(int row) const;
    // Replaces a field's text by typing; an empty text deletes what was there.
    void type(int index, const QString &text) const;
    QString cell(int row, int column) const;
    QByteArray data() const { return readFileBytes(app.dataPath()); }
};
