#include "support/app_fixture.h"
#include "support/record_fixture.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

#include <cmath>
#include <tuple>

// The three windows as someone with a keyboard or a screen reader meets them: a name for
// every control, the Tab key's round through each window, and every button pressed by the
// keys a desktop user expects.
class TestAccessibility : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_app;

    // Opens a window the way a user reaches it: the main window at start, the editor by
    // its Edit button, the help window by the main window's Help.
    QWidget *open(const QString &window)
    {
        writeFileBytes(m_app->dataPath(),
                       encodeRecords({makeRecord("Genesis", 1, 1, "In the beginning", "Creation"),
                                      makeRecord("Psalms", 118, 24, "This is the day", "Joy")}));
        m_app->forms.show(FormId::Calendar);
        if (window == u"editor") {
            m_app->child<QPushButton>(FormId::Calendar, "GotoEdit")->click();
            return m_app->forms.form(FormId::Editor);
        }
        if (window == u"help") {
            m_app->child<QPushButton>(FormId::Calendar, "frmAbout")->click();
            return m_app->forms.form(FormId::About);
        }
        return m_app->forms.form(FormId::Calendar);
    }

    static QString accessibleText(QWidget *widget, QAccessible::Text which)
    {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        return face ? face->text(which) : QString();
    }
    static QString accessibleName(QWidget *widget) { return accessibleText(widget, QAccessible::Name); }

    // Relative luminance and contrast ratio as the web's accessibility guidelines define
    // them.
    static double luminance(QRgb colour)
    {
        const auto channel = [](int value) {
            const double c = value / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
    }
    static double contrast(QRgb a, QRgb b)
    {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }

private slots:
    void init() { m_app = std::make_unique<AppFixture>(); }
    void cleanup() { m_app.reset(); }

    // `names` pairs controls with the names a screen reader must announce for them, as
    // "objectName=name"; every other control needs a name of some kind. The labels of
    // `values` show a value: they are named by it, so it is heard first, and described by
    // their role word, as "objectName=role word". The window itself is a frame or a
    // dialog, named by its caption.
    void everyControlHasAName_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("main") << "main" << int(QAccessible::Window) << " Morningquill  v1.1  32bit"
                              << QStringList{"txtcalendar=Verse text", "Picture1=Artwork", "frmAbout=Help",
                                             "GotoEdit=Edit", "Command1=Next Verse", "Command2=EXIT"}
                              << QStringList{"Info=Reference", "Topic=Topic", "time=Clock"};
        QTest::newRow("editor") << "editor" << int(QAccessible::Window) << "Favorite Morningquill Changes"
                                << QStringList{"Fieldboxes1=Book",
                                               "Fieldboxes2=Chapter",
                                               "Fieldboxes3=Verse",
                                               "Fieldboxes4=Verse text",
                                               "Fieldboxes5=Topic",
                                               "Grid1=Verses",
                                               "label3=Topic:",
                                               "ExitButton=Return",
                                               "AddRecord=Add",
                                               "DeleteRecord=Delete",
                                               "Next=Next",
                                               "Previous=Previous",
                                               "Print=Print",
                                               "Sort_topic=Sort Topic",
                                               "frmAbout=Help",
                                               "Sort_Book=Sort Book"}
                                << QStringList{"Label2=Clock"};
        QTest::newRow("help") << "help" << int(QAccessible::Dialog) << "About Morningquill"
                              << QStringList{"txtabout=Help text", "cmdAbout=OK"} << QStringList{};
    }
    void everyControlHasAName()
    {
        QFETCH(QString, window);
        QFETCH(int, role);
        QFETCH(QString, caption);
        QFETCH(QStringList, names);
        QFETCH(QStringList, values);
        QWidget *form = open(window);
        QVERIFY(form && form->isVisible());
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(form);
        QVERIFY(face);
        QCOMPARE(int(face->role()), role);
        QCOMPARE(face->text(QAccessible::Name), caption);

        // A control is a widget the window places itself; what a control holds inside (a
        // viewport, a scroll bar) speaks through it, unless the Tab key can reach it.
        QStringList unnamed;
        for (QWidget *widget : form->findChildren<QWidget *>()) {
            if (!widget->isVisibleTo(form))
                continue;
            const bool control = widget->parentWidget() == form;
            const bool focusable = (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled()
                && !widget->focusProxy();
            if ((control || focusable) && accessibleName(widget).trimmed().isEmpty())
                unnamed.append(QStringLiteral("%1 (%2)").arg(widget->objectName(),
                                                            QLatin1String(widget->metaObject()->className())));
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("no accessible name: ") + unnamed.join(u", ")));

        for (const QString &pair : names) {
            const QString object = pair.section(u'=', 0, 0);
            QWidget *widget = form->findChild<QWidget *>(object);
            QVERIFY2(widget, qPrintable(object));
            QCOMPARE(accessibleName(widget), pair.section(u'=', 1));
        }
        for (const QString &pair : values) {
            auto *label = form->findChild<QLabel *>(pair.section(u'=', 0, 0));
            QVERIFY2(label && !label->text().trimmed().isEmpty(), qPrintable(pair));
            QCOMPARE(accessibleName(label), label->text().simplified());
            QCOMPARE(accessibleText(label, QAccessible::Description), pair.section(u'=', 1));
        }
    }

    // The reference as a screen reader says it: the value with its runs of blanks told as
    // one, and a blank topic by its role word, since there is nothing else to say.
    void labelsAreNamedByTheirValue()
    {
        writeFileBytes(m_app->dataPath(), encodeRecords({makeRecord("Proverbs", 3, 5, "Trust in the LORD", "")}));
        m_app->forms.show(FormId::Calendar);
        auto *info = m_app->child<QLabel>(FormId::Calendar, "Info");
        auto *topic = m_app->child<QLabel>(FormId::Calendar, "Topic");
        QVERIFY(info && topic);
        QCOMPARE(accessibleName(info), QStringLiteral("Proverbs 3 : 5"));
        QCOMPARE(accessibleName(topic), QStringLiteral("Topic"));
    }

    // The grid shows no header, yet a screen reader names its columns by what they hold,
    // its rows by their record, and counts the rows of the list, not a fixed number.
    void gridAnnouncesColumnsAndRecords()
    {
        open(QStringLiteral("editor"));
        auto *grid = m_app->child<QTableView>(FormId::Editor, "Grid1");
        QVERIFY(grid);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(grid);
        QVERIFY(face && face->tableInterface());
        QAccessibleTableInterface *table = face->tableInterface();
        QStringList columns;
        for (int column = 0; column < table->columnCount(); ++column)
            columns.append(table->columnDescription(column));
        QCOMPARE(columns, (QStringList{"Book", "Chapter", "Verse", "Text", "Topic"}));
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->rowDescription(0), QStringLiteral("No record"));
        QCOMPARE(table->rowDescription(2), QStringLiteral("Record 2"));
        QCOMPARE(table->cellAt(2, 0)->text(QAccessible::Name), QStringLiteral("Psalms"));
    }

    // The Tab key from the control that has the focus when the window opens, once round
    // the window and back to that control.
    void tabGoesRoundInOrder_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("main") << "main"
                              << QStringList{"Command2", "GotoEdit", "Picture1", "frmAbout", "Command1",
                                             "txtcalendar"};
        // Pressed as keys, this also shows that the grid passes Tab on instead of moving
        // between its cells, and that no field keeps the key.
        QTest::newRow("editor") << "editor"
                                << QStringList{"Fieldboxes1", "Fieldboxes2", "Fieldboxes3", "Fieldboxes5",
                                               "Fieldboxes4", "ExitButton", "AddRecord", "DeleteRecord",
                                               "Next", "Previous", "Print", "Sort_topic", "frmAbout", "Grid1",
                                               "Sort_Book"};
        QTest::newRow("help") << "help" << QStringList{"cmdAbout", "txtabout"};
    }
    void tabGoesRoundInOrder()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        QWidget *form = open(window);
        QVERIFY(QTest::qWaitForWindowActive(form));

        QStringList visited;
        for (qsizetype i = 0; i <= order.size(); ++i) {
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            visited.append(focused->objectName());
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        QCOMPARE(visited, order + QStringList{order.first()});
    }

    // Every control that takes the focus shows it with a ring: the pixels that change when
    // it gets the focus surround it (the edge of the box they span has changed nearly
    // everywhere; the grid's lines may break it) and each of them stands at 3:1 or more
    // against what it is seen on. That is the control's own colour at that pixel, or for
    // the artwork, whose own colours vary, the window around it.
    void focusIsVisible_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<bool>("againstWindow");
        const QList<std::tuple<QString, QString, QStringList>> controls = {
            {"main", "txtcalendar", {"Command2", "GotoEdit", "frmAbout", "Command1"}},
            {"editor", "Fieldboxes1",
             {"AddRecord", "DeleteRecord", "Sort_topic", "ExitButton", "Next", "Previous", "Sort_Book", "Print",
              "frmAbout", "Grid1"}},
            {"help", "txtabout", {"cmdAbout"}}};
        for (const auto &[window, elsewhere, names] : controls)
            for (const QString &control : names)
                QTest::addRow("%s %s", qPrintable(window), qPrintable(control))
                    << window << control << elsewhere << false;
        QTest::newRow("main Picture1") << "main" << "Picture1" << "txtcalendar" << true;
    }
    void focusIsVisible()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, elsewhere);
        QFETCH(bool, againstWindow);
        QWidget *form = open(window);
        QVERIFY(QTest::qWaitForWindowActive(form));
        auto *widget = form->findChild<QWidget *>(control);
        auto *other = form->findChild<QWidget *>(elsewhere);
        QVERIFY(widget && other);
        // The grid's rows are drawn on its viewport.
        auto *view = qobject_cast<QAbstractScrollArea *>(widget);
        QWidget *drawn = view ? view->viewport() : widget;

        other->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(other->hasFocus());
        const QImage before = drawn->grab().toImage();
        widget->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(widget->hasFocus());
        const QImage after = drawn->grab().toImage();
        QCOMPARE(after.size(), before.size());

        QRect changed;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (after.pixel(x, y) != before.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
        QVERIFY2(changed.width() * 2 >= after.width(), "the focus shows no ring round the control");
        const QRgb windowColour = form->palette().color(QPalette::Window).rgb();
        int edge = 0, marked = 0;
        for (int y = changed.top(); y <= changed.bottom(); ++y)
            for (int x = changed.left(); x <= changed.right(); ++x) {
                if (x != changed.left() && x != changed.right() && y != changed.top() && y != changed.bottom())
                    continue;
                ++edge;
                if (after.pixel(x, y) == before.pixel(x, y))
                    continue;
                ++marked;
                const double ratio = contrast(after.pixel(x, y), againstWindow ? windowColour : before.pixel(x, y));
                QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("the ring at %1,%2 has a contrast of %3:1")
                                                      .arg(x).arg(y).arg(ratio, 0, 'f', 2)));
            }
        QVERIFY2(marked * 10 >= edge * 9, qPrintable(QStringLiteral("the ring is broken: %1 of %2 pixels")
                                                         .arg(marked).arg(edge)));
    }

    // Enter, the keypad's Enter and Space press the focused button, once. EXIT's keys are
    // tested with the main window's start-up, where they end the program.
    void keysPressTheFocusedButton_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        const QList<std::pair<QString, QStringList>> buttons = {
            {"main", {"frmAbout", "GotoEdit", "Command1"}},
            {"editor",
             {"AddRecord", "DeleteRecord", "Sort_topic", "ExitButton", "Next", "Previous", "Sort_Book", "Print",
              "frmAbout"}},
            {"help", {"cmdAbout"}}};
        const QList<std::pair<const char *, int>> keys = {
            {"Enter", Qt::Key_Return}, {"keypad Enter", Qt::Key_Enter}, {"Space", Qt::Key_Space}};
        for (const auto &[window, names] : buttons)
            for (const QString &button : names)
                for (const auto &[keyName, key] : keys)
                    QTest::addRow("%s %s %s", qPrintable(window), qPrintable(button), keyName)
                        << window << button << key;
        // OK is the help window's cancel button too.
        QTest::newRow("help cmdAbout Esc") << "help" << "cmdAbout" << int(Qt::Key_Escape);
    }
    void keysPressTheFocusedButton()
    {
        QFETCH(QString, window);
        QFETCH(QString, button);
        QFETCH(int, key);
        QWidget *form = open(window);
        QVERIFY(QTest::qWaitForWindowActive(form));
        auto *pushButton = form->findChild<QPushButton *>(button);
        QVERIFY(pushButton);
        pushButton->setFocus(Qt::TabFocusReason);
        QVERIFY(pushButton->hasFocus());
        QSignalSpy clicked(pushButton, &QPushButton::clicked);

        QTest::keyClick(pushButton, Qt::Key(key));

        QCOMPARE(clicked.count(), 1);
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
