/*
 * Turns twip layouts into pixel geometry and gives widgets their fonts, colours and pictures.
 * placeTwips and sizeTwips both convert through twipsToPixels, so controls and windows round
 * alike; the other functions stand alone.
 */
#include "layout.h"

#include <QImageReader>
#include <QPalette>
#include <QWidget>

int twipsToPixels(int twips)
{
    // Adding 7, half of 15 in whole numbers, rounds to the nearest pixel: 7 twips give 14 / 15 =
    // 0, and 8 give 15 / 15 = 1. This holds from zero up, as the division cuts towards zero.
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

void placeTwips(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                        twipsToPixels(height));
}

void sizeTwips(QWidget *window, int width, int height)
{
    window->setFixedSize(twipsToPixels(width), twipsToPixels(height));
}

QFont hostFont(const QString &family, double pointSize, bool bold)
{
    QStringList families;
    if (family == u"Arial")
        families = {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")};
    else if (family == u"MS Sans Serif")
        families = {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    else if (family == u"MS Serif")
        families = {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")};
    else if (family == u"Verdana")
        families = {QStringLiteral("DejaVu Sans"), QStringLiteral("Verdana")};
    else
        families = {family};

    QFont font;
    font.setFamilies(families);
    font.setStyleHint(family == u"MS Serif" ? QFont::Serif : QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

void setColours(QWidget *widget, const QColor &background, const QColor &text)
{
    // Starting from the widget's own palette keeps the roles that are not set below.
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, background);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QString shownText(const QString &stored)
{
    // A NUL at position 0 counts as found and gives an empty string; "AB", NUL, "CD" gives "AB".
    const qsizetype nul = stored.indexOf(QChar(0));
    return nul < 0 ? stored : stored.left(nul);
}

QPixmap pngPixmap(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    // A picture that cannot be read gives a null image and so a null pixmap, with no error raised
    // here.
    return QPixmap::fromImage(reader.read());
}
