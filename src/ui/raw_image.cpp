/*
 * Turns a QImage into one flat block of bytes and back. The encoder writes header, colour table
 * and pixels in that order, and the decoder finds each part by its offset, so the two must change
 * together. The decoder checks the header and the total size before it builds an image over the
 * bytes.
 */
#include "raw_image.h"

#include <QtEndian>

#include <array>
#include <cstring>

namespace {

constexpr quint32 kMark = 0x4952514d; // "MQRI" read as a little-endian number
constexpr qsizetype kHeaderSize = 6 * 4;

} // namespace

QByteArray encodeRawImage(const QImage &image)
{
    const QList<QRgb> colours = image.colorTable();
    const std::array<quint32, 6> header{kMark,
                                        static_cast<quint32>(image.width()),
                                        static_cast<quint32>(image.height()),
                                        static_cast<quint32>(image.format()),
                                        static_cast<quint32>(image.bytesPerLine()),
                                        static_cast<quint32>(colours.size())};
    QByteArray data;
    auto put = [&data](quint32 value) {
        const quint32 le = qToLittleEndian(value);
        data.append(reinterpret_cast<const char *>(&le), sizeof le);
    };
    for (const quint32 value : header)
        put(value);
    for (const QRgb colour : colours)
        put(colour);
    // The size counts whole lines with their padding, which is why the header carries the bytes
    // per line.
    data.append(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    return data;
}

QImage decodeRawImage(const QByteArray &data)
{
    if (data.size() < kHeaderSize)
        return {};
    auto at = [&data](qsizetype offset) {
        quint32 value;
        // Copied out because the bytes at an offset need not be aligned for a quint32.
        std::memcpy(&value, data.constData() + offset, sizeof value);
        return qFromLittleEndian(value);
    };
    const quint32 width = at(4), height = at(8), format = at(12), bytesPerLine = at(16), colourCount = at(20);
    // With these limits the pixels come to at most 32,768 * 4,096 = 134,217,728 bytes, so the size
    // sum below cannot overflow.
    if (at(0) != kMark || format == QImage::Format_Invalid || format >= QImage::NImageFormats || colourCount > 256
        || width == 0 || height == 0 || width > 4096 || height > 4096 || bytesPerLine > 4 * 4096 * 2)
        return {};
    const qsizetype pixelsAt = kHeaderSize + 4 * static_cast<qsizetype>(colourCount);
    // The size must match exactly: with 256 colours the pixels begin at 24 + 1,024 = 1,048, and
    // both missing and surplus bytes are refused.
    if (data.size() != pixelsAt + static_cast<qsizetype>(bytesPerLine) * height)
        return {};
    QImage image(reinterpret_cast<const uchar *>(data.constData() + pixelsAt), static_cast<int>(width),
                 static_cast<int>(height), static_cast<qsizetype>(bytesPerLine), static_cast<QImage::Format>(format));
    // QImage gives a null image when the lines are too short for the width in this format.
    if (image.isNull() || image.bytesPerLine() != static_cast<qsizetype>(bytesPerLine))
        return {};
    if (colourCount > 0) {
        QList<QRgb> colours(colourCount);
        for (quint32 i = 0; i < colourCount; ++i)
            colours[i] = at(kHeaderSize + 4 * static_cast<qsizetype>(i));
        image.setColorTable(colours);
    }
    return image;
}
