#include "wave_file.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <filesystem>
#include <system_error>

namespace {

constexpr quint16 kPcm = 1;
constexpr quint16 kFloat = 3;
constexpr quint16 kExtensible = 0xFFFE;

// The player takes whole integer samples of 8, 16 or 32 bits, or 32-bit floating point.
bool readableFormat(const QByteArray &fmt)
{
    if (fmt.size() < 16)
        return false;
    const auto *at = reinterpret_cast<const uchar *>(fmt.constData());
    const quint16 format = qFromLittleEndian<quint16>(at);
    const quint16 channels = qFromLittleEndian<quint16>(at + 2);
    const quint32 rate = qFromLittleEndian<quint32>(at + 4);
    const quint16 blockAlign = qFromLittleEndian<quint16>(at + 12);
    const quint16 bits = qFromLittleEndian<quint16>(at + 14);
    if (channels == 0 || rate == 0 || blockAlign != channels * bits / 8)
        return false;
    if (format == kFloat)
        return bits == 32;
    if (format == kPcm || format == kExtensible)
        return bits == 8 || bits == 16 || bits == 32;
    return false;
}

} // namespace

QString playableWave(const QString &fileName)
{
    // Only a regular file is opened: reading a pipe or a device under the sound's name
    // would wait for ever or never end.
    std::error_code failed;
    const auto status = std::filesystem::status(QFile::encodeName(fileName).toStdString(), failed);
    if (failed || status.type() != std::filesystem::file_type::regular)
        return QString();
    QFile file(fileName);
    const qint64 size = file.size();
    if (size > kLargestSound || !file.open(QIODevice::ReadOnly))
        return QString();

    const QByteArray riff = file.read(12);
    if (riff.size() != 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return QString();
    bool formatRead = false;
    // The chunks follow one another, each an even number of bytes long; the sound's
    // format must come before its data.
    for (;;) {
        const QByteArray header = file.read(8);
        if (header.size() != 8)
            return QString();
        const QByteArray id = header.left(4);
        const qint64 length = qFromLittleEndian<quint32>(header.constData() + 4);
        const qint64 start = file.pos();
        if (length > size - start)
            return QString();
        if (id == "fmt ") {
            if (!readableFormat(file.read(length)))
                return QString();
            formatRead = true;
        } else if (id == "data") {
            if (!formatRead || length == 0)
                return QString();
            return QFileInfo(fileName).absoluteFilePath();
        }
        if (!file.seek(start + length + (length & 1)))
            return QString();
    }
}
