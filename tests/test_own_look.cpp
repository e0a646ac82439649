#include "support/app_fixture.h"
#include "support/record_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

// Each window keeps the fonts, metrics, padding and colours of its own layout whatever the
// desktop sets: a window opened under a 16 point desktop font, another desktop style and a
// loud colour scheme is, pixel for pixel, the window opened under the defaults.
class TestOwnLook : public QObject {
    Q_OBJECT

private:
    // Opens a window as a user reaches it and returns its picture.
    static QImage picture(const QString &window)
    {
        AppFixture app;
        writeFileBytes(app.dataPath(),
                       encodeRecords({makeRecord("Psalms", 118, 24, "This is the day", "Strength"),
                                      makeRecord("1 Thessalonians", 5, 17, "Pray without ceasing.", "Prayer")}));
        app.forms.show(FormId::Calendar);
        if (window == u"editor")
            app.child<QPushButton>(FormId::Calendar, "GotoEdit")->click();
        else if (window == u"help")
            app.child<QPushButton>(FormId::Calendar, "frmAbout")->click();
        QWidget *form = app.forms.form(window == u"editor" ? FormId::Editor
                                       : window == u"help" ? FormId::About
                                                           : FormId::Calendar);
        if (!form || !QTest::qWaitForWindowExposed(form))
            return {};
        return form->grab().toImage();
    }

private slots:
    // The reference's box reaches into the clock's and lies in front of it. A short
    // reference leaves the clock whole: the strip the two boxes share shows the clock as
    // it is drawn with no reference at all.
    void aShortReferenceLeavesTheClockWhole()
    {
        AppFixture app;
        app.host.clock = QDateTime(QDate(2026, 3, 5), QTime(10, 47));
        writeFileBytes(app.dataPath(), encodeRecords({makeRecord("Ruth", 1, 16, "Whither thou goest", "Loyalty")}));
        app.forms.show(FormId::Calendar);
        QWidget *form = app.forms.form(FormId::Calendar);
        QVERIFY(form && QTest::qWaitForWindowExposed(form));
        auto *info = app.child<QLabel>(FormId::Calendar, "Info");
        auto *clock = app.child<QLabel>(FormId::Calendar, "time");
        const QRect shared = info->geometry().intersected(clock->geometry());
        QVERIFY(!shared.isEmpty());

        const QImage withReference = form->grab(shared).toImage();
        info->hide();
        const QImage clockAlone = form->grab(shared).toImage();
        const QRgb background = clockAlone.pixel(0, 0);
        bool clockInk = false;
        for (int y = 0; y < clockAlone.height() && !clockInk; ++y)
            for (int x = 0; x < clockAlone.width() && !clockInk; ++x)
                clockInk = clockAlone.pixel(x, y) != background;
        QVERIFY2(clockInk, "the clock does not reach into the reference's box, so this shows nothing");
        QCOMPARE(withReference, clockAlone);
    }

    void initTestCase()
    {
        // A text box's cursor stays on instead of blinking, so two pictures can agree.
        QApplication::setCursorFlashTime(0);
    }

    void windowsKeepTheirLookWhateverTheDesktop_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("main") << "main";
        QTest::newRow("editor") << "editor";
        QTest::newRow("help") << "help";
    }
    void windowsKeepTheirLookWhateverTheDesktop()
    {
        QFETCH(QString, window);
        const QImage usual = picture(window);
        QVERIFY(!usual.isNull());

        const QString usualStyle = QApplication::style()->name();
        const QFont usualFont = QApplication::font();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
        QPalette loud(QColor(40, 40, 90), QColor(90, 0, 0));
        loud.setColor(QPalette::Highlight, QColor(255, 128, 0));
        loud.setColor(QPalette::Text, QColor(255, 255, 0));
        QApplication::setPalette(loud);
        QFont large(QStringLiteral("DejaVu Sans"));
        large.setPointSize(16);
        QApplication::setFont(large);
        const QImage desktop = picture(window);
        QApplication::setFont(usualFont);
        QApplication::setStyle(QStyleFactory::create(usualStyle));

        QVERIFY(!desktop.isNull());
        QCOMPARE(desktop.size(), usual.size());
        int differing = 0;
        for (int y = 0; y < usual.height(); ++y)
            for (int x = 0; x < usual.width(); ++x)
                differing += usual.pixel(x, y) != desktop.pixel(x, y);
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ under the desktop's font, style and colours")
                                                .arg(differing)));
    }
};

QTEST_MAIN(TestOwnLook)
#include "test_own_look.moc"
