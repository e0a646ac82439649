#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// The controls the windows are built from, made the same way in every window: named as
// in the window's layout, placed in twips, in the layout's font.

// A button with its caption as its accessible name. Outside a dialog a Qt button ignores
// Enter; these press on Enter as on Space, so every button works from the keyboard alone,
// and none of them becomes the window's default button.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int left, int top,
                        int width, int height);

// A plain-text label in MS Sans Serif at `pointSize`, bold; a caption also names it for
// screen readers.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption, int left, int top, int width,
                  int height, double pointSize);

// Sets a label's text. A screen reader announces a named label ("Reference", "Clock") by
// its name and does not read its text, so the text goes along as its description.
void showText(QLabel *label, const QString &text);
