/*
 * Checks that playableWave() returns the path of a WAV file the player can handle, and an empty
 * string, which stands for the default sound, for anything else. Each row carries a Prepare
 * function that puts something, or nothing, at the path in a fresh temporary folder; the test runs
 * it, stops if that failed, and then asks about the path. wave() builds the byte images, so that a
 * row can bend one property at a time.
 */
#include "host/wave_file.h"
#include "support/record_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <functional>

namespace {

QByteArray le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A mono wave of `samples` samples. `claimedData` overrides the data chunk's length field,
// for headers that promise more than the file holds.
QByteArray wave(quint16 format, quint16 bits, int samples, qint64 claimedData = -1)
{
    const int bytesPerSample = bits / 8;
    // Six fields make up the 16 bytes of the fmt chunk. Together with the RIFF, WAVE and chunk
    // headers they put the first sound byte at offset 44, the figure the size-limit rows subtract.
    QByteArray fmt = le16(format) + le16(1) + le32(22050) + le32(22050u * bytesPerSample)
        + le16(static_cast<quint16>(bytesPerSample)) + le16(bits);
    const QByteArray data(samples * bytesPerSample, '\0');
    // The RIFF length below still follows the real size, so only the data chunk's length is
    // overstated.
    const quint32 dataLength = static_cast<quint32>(claimedData >= 0 ? claimedData : data.size());
    QByteArray body = "WAVE" + QByteArray("fmt ") + le32(static_cast<quint32>(fmt.size())) + fmt
        + QByteArray("data") + le32(dataLength) + data;
    return "RIFF" + le32(static_cast<quint32>(body.size())) + body;
}

using Prepare = std::function<void(const QString &path)>;

Prepare bytes(const QByteArray &content)
{
    return [content](const QString &path) { writeFileBytes(path, content); };
}

Prepare copyOf(const QString &source)
{
    // When the copy fails, QVERIFY leaves only this lambda, so the test checks currentTestFailed()
    // after calling it.
    return [source](const QString &path) { QVERIFY(QFile::copy(source, path)); };
}

} // namespace

// Lets QtTest keep these functions in a data column; the macro has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Prepare)

class TestWaveFile : public QObject {
    Q_OBJECT

private slots:
    // Whatever is under the sound's name, the host is asked either for that file or, when
    // the player could not play it, for the default sound.
    void soundFallsBackToTheDefault_data()
    {
        QTest::addColumn<Prepare>("prepare");
        QTest::addColumn<bool>("playsTheFile");

        const QString resources = QStringLiteral(MORNINGQUILL_SOURCE_DIR "/resources/");
        // The explicit Prepare gives the lambda the column's type, which QtTest checks against
        // each value streamed into the row.
        QTest::newRow("missing") << Prepare([](const QString &) {}) << false;
        QTest::newRow("empty") << bytes(QByteArray()) << false;
        QTest::newRow("not a WAV") << bytes("This is a note, not a sound.\n") << false;
        QTest::newRow("RIFF of another kind") << bytes("RIFF" + le32(4) + "AVI ") << false;
        // The fmt contents start at byte 20, so 30 bytes keep 10 of their 16.
        QTest::newRow("header cut off in the format") << bytes(wave(1, 16, 100).left(30)) << false;
        QTest::newRow("data longer than the file") << bytes(wave(1, 16, 100, 1 << 20)) << false;
        QTest::newRow("no sound data") << bytes(wave(1, 16, 0)) << false;
        QTest::newRow("compressed format") << bytes(wave(2, 16, 100)) << false;
        QTest::newRow("huge sparse file with a WAV header") << Prepare([](const QString &path) {
            writeFileBytes(path, wave(1, 16, 100, 0xFFFFFFF0u));
            QFile file(path);
            QVERIFY(file.resize(2LL * 1024 * 1024 * 1024));
        }) << false;
        // One 16-bit sample more than fits after the 44 header bytes.
        QTest::newRow("just over the limit") << bytes(wave(1, 16, (kLargestSound - 44) / 2 + 1)) << false;
        QTest::newRow("a folder") << Prepare([](const QString &path) { QVERIFY(QDir().mkdir(path)); }) << false;
        QTest::newRow("valid 16-bit") << bytes(wave(1, 16, 100)) << true;
        QTest::newRow("valid 8-bit, at the limit") << bytes(wave(1, 8, kLargestSound - 44)) << true;
        QTest::newRow("the chime") << copyOf(resources + "pellan.wav") << true;
        QTest::newRow("the silent sound") << copyOf(resources + "silence.wav") << true;
    }
    void soundFallsBackToTheDefault()
    {
        QFETCH(Prepare, prepare);
        QFETCH(bool, playsTheFile);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("pellan.wav"));
        prepare(path);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(playableWave(path), playsTheFile ? path : QString());
    }
};

QTEST_GUILESS_MAIN(TestWaveFile)
#include "test_wave_file.moc"
