#include "help/help_text.h"

#include <QTest>

class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void textIsTwelvePiecesWithCrLfBreaks()
    {
        const QString text = helpText();
        QVERIFY(!text.endsWith(u'\n'));
        QCOMPARE(text.count(u'\r'), text.count(u'\n'));
        QVERIFY(!text.contains(QRegularExpression(QStringLiteral("\r(?!\n)|(?<!\r)\n"))));

        const QStringList pieces = text.split(QStringLiteral("\r\n\r\n"));
        // Pieces 9 and 10 share one block, separated by a single break.
        QCOMPARE(pieces.size(), 11);
        QCOMPARE(pieces.at(8).count(QStringLiteral("\r\n")), 1);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i != 8)
                QVERIFY2(!pieces.at(i).contains(u'\n'), qPrintable(pieces.at(i)));
        }
        QCOMPARE(pieces.at(2),
                 QStringLiteral("The program automatically displays a random bible verse based on your list of "
                                "favorites.  By putting a shortcut of this program into your startup group you "
                                "can get a new bible verse each time you start your computer."));
        QCOMPARE(pieces.at(5),
                 QStringLiteral("To add verses, type in your verse, completing all fields.  Use tab to move to "
                                "different fields. The 'Topic' column is for your own notes about the verse if "
                                "you want.  (Note: for proper sorting, capitalize the first letter of the "
                                "'Topic'.  At the end of each new entry, simply click on the Add button to store "
                                "your reminder.  Click on the Return button when finished editing to return to "
                                "the Main screen."));
        QCOMPARE(pieces.at(7),
                 QStringLiteral("The complete database can be printed by clicking on the Print button in the "
                                "Verse Change Form pane."));
        QVERIFY(text.contains(QStringLiteral("the Morningquill authors")));
    }
};

QTEST_GUILESS_MAIN(TestHelp)
#include "test_help.moc"
