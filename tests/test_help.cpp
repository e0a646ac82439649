#include "help/help_text.h"
#include "support/app_fixture.h"
#include "support/editor_driver.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void piecesAreTwelveSingleLines()
    {
        const QStringList pieces = helpPieces();
        QCOMPARE(pieces.size(), 12);
        for (const QString &piece : pieces) {
            QVERIFY2(!piece.trimmed().isEmpty(), "a piece is blank");
            QVERIFY2(!piece.contains(u'\r') && !piece.contains(u'\n'), qPrintable(piece));
        }
    }

    // Split back apart at its blank lines, the text gives its pieces again, the author and
    // artwork credits sharing one block on two lines; every break is CR LF.
    void textJoinsThePiecesWithCrLfBreaks()
    {
        const QString text = helpText();
        const QStringList pieces = helpPieces();
        QVERIFY(!text.endsWith(u'\n'));
        QVERIFY(!text.contains(QRegularExpression(QStringLiteral("\r(?!\n)|(?<!\r)\n"))));

        const QStringList blocks = text.split(QStringLiteral("\r\n\r\n"));
        QCOMPARE(blocks.size(), pieces.size() - 1);
        for (qsizetype block = 0, piece = 0; block < blocks.size(); ++block, ++piece) {
            if (piece + 1 == kArtworkCreditPiece) {
                QCOMPARE(blocks.at(block), pieces.at(piece) + QStringLiteral("\r\n") + pieces.at(piece + 1));
                ++piece;
            } else {
                QCOMPARE(blocks.at(block), pieces.at(piece));
            }
        }
    }

    // The help walks the user through the editor's buttons by their captions, so a caption
    // changed in the editor must be changed in the help too.
    void theHelpNamesTheEditorsButtons()
    {
        AppFixture app;
        writeFileBytes(app.dataPath(), encodeRecords({makeRecord("Acts", 2, 38, "Repent.", "Repentance")}));
        const EditorDriver driver{app};
        driver.open();
        QVERIFY(driver.editor());
        const QString text = helpText();
        int named = 0;
        for (const QPushButton *button : driver.editor()->findChildren<QPushButton *>()) {
            // The help window does not name the button that opens it.
            if (!button->isVisible() || button->text() == u"Help")
                continue;
            QVERIFY2(text.contains(button->text(), Qt::CaseInsensitive), qPrintable(button->text()));
            ++named;
        }
        QCOMPARE(named, 8);
    }
};

QTEST_MAIN(TestHelp)
#include "test_help.moc"
