#pragma once

// The windows' controls take their fonts from hostFont, which the printed list shares.
#include "host/host_font.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QStyle;
class QWidget;

// Window layouts are given in twips, 1/1440 inch; at 96 dots per inch that is 15 twips
// to a pixel.
constexpr int kTwipsPerPixel = 15;
int twipsToPixels(int twips);

// Places a control from its layout: left, top, width and height in twips.
void placeTwips(QWidget *widget, int left, int top, int width, int height);
// Sizes a window's inside from its layout.
void sizeTwips(QWidget *window, int width, int height);

// The palette every window starts from: the fixed one of the program's style, with every
// colour set, so the desktop's colour scheme leaves no trace (the selection of the grid,
// the focus of a text box) in a window that gives its own colours.
QPalette programPalette();
// The style every control of the windows is drawn with, whatever the desktop's style:
// Fusion, made once for the whole program.
QStyle *programStyle();
// The font of the program's windows, which their controls inherit.
QFont programFont();

// Sets a widget's background and text colours.
void setColours(QWidget *widget, const QColor &background, const QColor &text);
