// Turns a PNG of the program's resources into the raw picture the windows draw without
// decoding it (see rawPixmap in src/ui/layout.h): the image exactly as Qt reads it from
// the PNG, in the same pixel format, with its colour table.
//
// Usage: make_raw_image INPUT.png OUTPUT

#include "ui/raw_image.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_raw_image INPUT.png OUTPUT\n");
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(reader.errorString()));
        return 1;
    }
    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(encodeRawImage(image)) < 0 || !out.commit()) {
        std::fprintf(stderr, "%s: %s\n", argv[2], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
