/*
 * Finds the editor's widgets by object name through the fixture and sends them mouse and key
 * events, so the program's own handlers run. open() comes first, since the other methods look for
 * widgets in a loaded editor form. A failed QVERIFY by default leaves just the method it stands
 * in, and the calling test goes on.
 */
#include "editor_driver.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

QLineEdit *EditorDriver::field(int index) const
{
    return app.child<QLineEdit>(FormId::Editor, qPrintable(QStringLiteral("Fieldboxes%1").arg(index)));
}

void EditorDriver::open() const
{
    if (!app.forms.isLoaded(FormId::Calendar))
        app.forms.show(FormId::Calendar);
    QPushButton *edit = app.child<QPushButton>(FormId::Calendar, "GotoEdit");
    QVERIFY(edit);
    edit->click();
    QVERIFY(editor());
    QVERIFY(QTest::qWaitForWindowActive(editor()));
}

void EditorDriver::click(const char *button) const
{
    QPushButton *b = app.child<QPushButton>(FormId::Editor, button);
    QVERIFY2(b, button);
    QTest::mouseClick(b, Qt::LeftButton);
}

void EditorDriver::clickRow(int row) const
{
    auto *grid = app.child<QTableView>(FormId::Editor, "Grid1");
    QVERIFY(grid);
    const QModelIndex index = grid->model()->index(row, 0);
    // A row outside the visible part has no place in the viewport to click, so it is scrolled in
    // first.
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

void EditorDriver::type(int index, const QString &text) const
{
    QLineEdit *f = field(index);
    QVERIFY(f);
    f->setFocus();
    f->selectAll();
    // Typing an empty text sends no key and would leave the selected text standing.
    if (text.isEmpty())
        QTest::keyClick(f, Qt::Key_Delete);
    else
        QTest::keyClicks(f, text);
}

QString EditorDriver::cell(int row, int column) const
{
    auto *grid = app.child<QTableView>(FormId::Editor, "Grid1");
    return grid ? grid->model()->index(row, column).data().toString() : QString();
}
