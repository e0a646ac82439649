#include "support/app_fixture.h"
#include "support/record_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

class TestWindowFlow : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_app = std::make_unique<AppFixture>();
        writeFileBytes(m_app->dataPath(),
                       encodeRecords({makeRecord("Genesis", 1, 1, "In the beginning", "Creation"),
                                      makeRecord("John", 3, 16, "For God so loved", "Love")}));
        m_app->host.randomNumbers = {0.0f};
        m_app->forms.show(FormId::Calendar);
    }
    void cleanup() { m_app.reset(); }

    void helpThenOkKeepsTheVerse()
    {
        const QString before = m_app->child<QLabel>(FormId::Calendar, "Info")->text();
        QWidget *calendar = m_app->forms.form(FormId::Calendar);

        m_app->child<QPushButton>(FormId::Calendar, "frmAbout")->click();
        QVERIFY(m_app->forms.isLoaded(FormId::About));
        QVERIFY(m_app->forms.form(FormId::About)->isVisible());
        QVERIFY(!calendar->isVisible());
        QVERIFY(m_app->forms.isLoaded(FormId::Calendar));
        QVERIFY(m_app->child<QPlainTextEdit>(FormId::About, "txtabout")->toPlainText().contains(
            QStringLiteral("Verse Change Form pane.")));

        m_app->host.randomNumbers = {0.9f};
        m_app->child<QPushButton>(FormId::About, "cmdAbout")->click();

        QVERIFY(!m_app->forms.isLoaded(FormId::About));
        QCOMPARE(m_app->forms.form(FormId::Calendar), calendar);
        QVERIFY(calendar->isVisible());
        QCOMPARE(m_app->child<QLabel>(FormId::Calendar, "Info")->text(), before);
        QCOMPARE(m_app->host.sounds.size(), 1);
    }

    void helpKeysPressOk_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }
    void helpKeysPressOk()
    {
        QFETCH(int, key);
        m_app->child<QPushButton>(FormId::Calendar, "frmAbout")->click();
        QTest::keyClick(m_app->child<QPlainTextEdit>(FormId::About, "txtabout"), Qt::Key(key));
        QVERIFY(!m_app->forms.isLoaded(FormId::About));
        QVERIFY(m_app->forms.form(FormId::Calendar)->isVisible());
    }

    void editReplacesTheMainWindow()
    {
        m_app->child<QPushButton>(FormId::Calendar, "GotoEdit")->click();
        QVERIFY(m_app->forms.isLoaded(FormId::Editor));
        QVERIFY(!m_app->forms.isLoaded(FormId::Calendar));
        QCOMPARE(m_app->exitStatus, -1);
    }

    void exitEndsTheProgramAndClosesFiles()
    {
        QVERIFY(m_app->store.Files.isOpen(m_app->store.FileNo));
        m_app->child<QPushButton>(FormId::Calendar, "Command2")->click();
        QCOMPARE(m_app->exitStatus, 0);
        QVERIFY(!m_app->forms.isLoaded(FormId::Calendar));
        QVERIFY(!m_app->store.Files.isOpen(m_app->store.FileNo));
    }

    void closingTheLastWindowEndsTheProgram()
    {
        m_app->forms.form(FormId::Calendar)->close();
        QVERIFY(!m_app->forms.isLoaded(FormId::Calendar));
        QCOMPARE(m_app->exitStatus, 0);
    }

    void reloadClosesTheHeldFileFirst()
    {
        const qint16 first = m_app->store.FileNo;
        m_app->child<QPushButton>(FormId::Calendar, "GotoEdit")->click();
        m_app->forms.show(FormId::Calendar);
        QCOMPARE(m_app->store.FileNo, first);
        QCOMPARE(m_app->store.Files.nextFree(), qint16(first + 1));
        QCOMPARE(m_app->host.sounds.size(), 2);
    }

    void editorHelpShowsTheHelpOverTheEditor()
    {
        openEditor();
        QWidget *editor = m_app->forms.form(FormId::Editor);
        m_app->child<QPushButton>(FormId::Editor, "frmAbout")->click();
        QVERIFY(m_app->forms.form(FormId::About)->isVisible());
        QCOMPARE(m_app->forms.form(FormId::Editor), editor);
        QVERIFY(editor->isVisible());
    }

    void okAfterEditorHelpReloadsTheMainWindowAndDropsTheEdit()
    {
        openEditor();
        const QByteArray before = readFileBytes(m_app->dataPath());
        m_app->child<QLineEdit>(FormId::Editor, "Fieldboxes1")->setText(QStringLiteral("Typed"));
        m_app->child<QPushButton>(FormId::Editor, "frmAbout")->click();
        m_app->host.randomNumbers = {0.9f};

        m_app->child<QPushButton>(FormId::About, "cmdAbout")->click();

        QVERIFY(!m_app->forms.isLoaded(FormId::About));
        QVERIFY(!m_app->forms.isLoaded(FormId::Editor));
        QVERIFY(m_app->forms.form(FormId::Calendar)->isVisible());
        QCOMPARE(m_app->child<QLabel>(FormId::Calendar, "Info")->text(), QStringLiteral("John           3 : 16"));
        QCOMPARE(m_app->host.sounds.size(), 2);
        QCOMPARE(readFileBytes(m_app->dataPath()), before);
        QCOMPARE(m_app->exitStatus, -1);
    }

    void returnWithTheHelpOpenKeepsItAndOkChangesNothing()
    {
        openEditor();
        m_app->child<QPushButton>(FormId::Editor, "frmAbout")->click();
        m_app->host.randomNumbers = {0.9f};

        m_app->child<QPushButton>(FormId::Editor, "ExitButton")->click();

        QVERIFY(!m_app->forms.isLoaded(FormId::Editor));
        QWidget *calendar = m_app->forms.form(FormId::Calendar);
        QVERIFY(calendar && calendar->isVisible());
        QVERIFY(m_app->forms.form(FormId::About)->isVisible());
        QCOMPARE(m_app->host.sounds.size(), 2);
        const QString shown = m_app->child<QLabel>(FormId::Calendar, "Info")->text();

        m_app->host.randomNumbers = {0.0f};
        m_app->child<QPushButton>(FormId::About, "cmdAbout")->click();

        QVERIFY(!m_app->forms.isLoaded(FormId::About));
        QCOMPARE(m_app->forms.form(FormId::Calendar), calendar);
        QCOMPARE(m_app->child<QLabel>(FormId::Calendar, "Info")->text(), shown);
        QCOMPARE(m_app->host.sounds.size(), 2);
    }

    void closingTheEditorStoresNothingAndEndsTheProgram()
    {
        openEditor();
        const QByteArray before = readFileBytes(m_app->dataPath());
        m_app->child<QLineEdit>(FormId::Editor, "Fieldboxes1")->setText(QStringLiteral("Typed"));

        m_app->forms.form(FormId::Editor)->close();

        QVERIFY(!m_app->forms.isLoaded(FormId::Editor));
        QCOMPARE(readFileBytes(m_app->dataPath()), before);
        QCOMPARE(m_app->exitStatus, 0);
    }

private:
    void openEditor()
    {
        m_app->child<QPushButton>(FormId::Calendar, "GotoEdit")->click();
        QVERIFY(m_app->forms.isLoaded(FormId::Editor));
    }

    std::unique_ptr<AppFixture> m_app;
};

QTEST_MAIN(TestWindowFlow)
#include "test_window_flow.moc"
