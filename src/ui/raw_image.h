#pragma once

#include <QByteArray>
#include <QImage>

// A picture stored as its pixels, which the windows draw at start without decoding a
// PNG: a header of six little-endian 32-bit values (the mark "MQRI", width, height, the
// QImage format, bytes per line, the number of colours), the colour table, then the
// lines one after another.
QByteArray encodeRawImage(const QImage &image);
// The picture of `data`, sharing its bytes, which must outlive it; a null image when the
// data is no such picture.
QImage decodeRawImage(const QByteArray &data);
