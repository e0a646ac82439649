/*
 * Runs fieldNumber over a table of field texts and checks whether each gives a 16-bit number and
 * which one. The data function fills the rows; Qt Test then calls the test function once per row,
 * so a new case needs only a new row.
 */
#include "store/numeric_field.h"

#include <QTest>

class TestNumericField : public QObject {
    Q_OBJECT

private slots:
    void convertsFieldText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("value");

        // Blank text counts as zero and is accepted, not refused as missing.
        QTest::newRow("empty") << "" << true << 0;
        QTest::newRow("the chapter's design text, one blank") << " " << true << 0;
        QTest::newRow("blanks only") << "    " << true << 0;
        QTest::newRow("plain") << "16" << true << 16;
        QTest::newRow("blanks around") << "  23  " << true << 23;
        QTest::newRow("negative") << "-5" << true << -5;
        QTest::newRow("plus sign") << "+7" << true << 7;
        QTest::newRow("leading zeros") << "007" << true << 7;
        QTest::newRow("lowest") << "-32768" << true << -32768;
        QTest::newRow("highest") << "32767" << true << 32767;
        QTest::newRow("fraction down") << "2.4" << true << 2;
        QTest::newRow("fraction up") << "2.6" << true << 3;
        // A tie goes to the even neighbour: 2.5 lies between 2 and 3 and gives 2, while 3.5 gives
        // 4.
        QTest::newRow("half to even, down") << "2.5" << true << 2;
        QTest::newRow("half to even, up") << "3.5" << true << 4;
        QTest::newRow("half of zero") << "0.5" << true << 0;
        QTest::newRow("negative half to even") << "-2.5" << true << -2;
        // Digits beyond the first decimal count, so this is no tie and rounds up.
        QTest::newRow("just over a half") << "2.500001" << true << 3;
        QTest::newRow("no whole part") << ".7" << true << 1;
        QTest::newRow("no fraction digits") << "4." << true << 4;
        // The range applies to the rounded number: -32768.5 ties to the even -32768, which fits,
        // but 32767.5 ties to 32768, which does not.
        QTest::newRow("half below the lowest rounds into range") << "-32768.5" << true << -32768;
        QTest::newRow("half below the highest rounds out of range") << "32767.5" << false << 0;
        QTest::newRow("one too high") << "32768" << false << 0;
        QTest::newRow("one too low") << "-32769" << false << 0;
        QTest::newRow("very long") << "123456789012345678901234567890" << false << 0;
        QTest::newRow("letters") << "abc" << false << 0;
        QTest::newRow("trailing letter") << "12a" << false << 0;
        QTest::newRow("exponent") << "1e3" << false << 0;
        QTest::newRow("hexadecimal") << "&H10" << false << 0;
        QTest::newRow("thousands separator") << "1,000" << false << 0;
        QTest::newRow("blank inside") << "1 2" << false << 0;
        QTest::newRow("sign alone") << "-" << false << 0;
        QTest::newRow("point alone") << "." << false << 0;
        QTest::newRow("blank after the sign") << "- 5" << false << 0;
        QTest::newRow("tab around") << "\t5" << false << 0;
        QTest::newRow("digits of another script") << QString::fromUtf8("\u0661\u0662") << false << 0;
    }
    void convertsFieldText()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(int, value);
        const std::optional<qint16> number = fieldNumber(text);
        // A mismatch leaves the function here, so the value is read only when there is one; the 0
        // in refused rows is never compared.
        QCOMPARE(number.has_value(), accepted);
        if (accepted)
            QCOMPARE(int(*number), value);
    }
};

QTEST_GUILESS_MAIN(TestNumericField)
#include "test_numeric_field.moc"
