#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class QWidget;

// Window layouts are given in twips, 1/1440 inch; at 96 dots per inch that is 15 twips
// to a pixel.
constexpr int kTwipsPerPixel = 15;
int twipsToPixels(int twips);

// Places a control from its layout: left, top, width and height in twips.
void placeTwips(QWidget *widget, int left, int top, int width, int height);
// Sizes a window's inside from its layout.
void sizeTwips(QWidget *window, int width, int height);

// The layouts name the fonts of the platform the program came from. They map to fonts a
// Linux desktop has: Arial to the metric-compatible Liberation Sans, MS Sans Serif to a
// plain sans, MS Serif to a serif and Verdana to DejaVu Sans, its close relative.
QFont hostFont(const QString &family, double pointSize, bool bold = true);

// Sets a widget's background and text colours.
void setColours(QWidget *widget, const QColor &background, const QColor &text);

// A PNG picture of the program's own resources. Qt, left to guess, opens every image
// format plugin installed to ask whether it knows the file, which cost the first paint of
// the main window several milliseconds; these pictures are always PNG.
QPixmap pngPixmap(const QString &path);

// A stored text shows up to its first NUL character, so the empty record shows as nothing.
QString shownText(const QString &stored);
