#pragma once

#include <QString>

class QAbstractItemView;
class QLabel;
class QPainter;
class QPixmap;
class QPushButton;
class QRect;
class QColor;
class QWidget;

// The controls the windows are built from, made the same way in every window: named as
// in the window's layout, placed in twips, in the layout's font.

// A button with its caption as its accessible name, drawn flat by the program itself in
// its palette's Button and ButtonText colours, so no desktop style gives it a bevel. The
// focus shows as a ring in the caption's colour, which reads well on the face. Outside a
// dialog a Qt button ignores Enter; these press on Enter as on Space, so every button
// works from the keyboard alone, and none of them becomes the window's default button.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int left, int top,
                        int width, int height);

// How much of a label its background covers: all of it, or only its text, for a label
// that overlaps another one whose text must show where this one has none.
enum class LabelBackground { WholeLabel, TextOnly };

// A plain-text label in MS Sans Serif at `pointSize`, bold, on its window's background; a
// caption also names it for screen readers.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption, int left, int top, int width,
                  int height, double pointSize, LabelBackground background = LabelBackground::WholeLabel);

// A picture drawn from its top-left corner and cut off by the box, which takes the focus
// and shows it with a ring: dark at the box's edge against the window, light inside it
// against the picture.
// One of the program's own PNG pictures. Read as PNG outright: a QPixmap given only the
// name has Qt open every installed image plugin first to ask whether it reads the file,
// which costs the main window's first paint more than decoding the picture does.
QPixmap programPicture(const QString &path);

QLabel *makePicture(QWidget *parent, const char *name, const QPixmap &picture, int left, int top, int width,
                    int height);

// Sets the text of a label that shows a value (the reference, the clock). A screen reader
// reads a label's name first, so the name is the value, and the label's role word
// ("Reference", "Clock") is its description; a blank value is named by the role word.
void showText(QLabel *label, const QString &text);

// Marks the current row of a view with a ring while the view has the focus, drawn by the
// program whatever the style, so a keyboard user sees which row Space or Enter loads.
void markCurrentRow(QAbstractItemView *view);

// A ring `width` pixels wide just inside `rect`, in one solid colour with no smoothing,
// so every pixel of it has that colour's full contrast.
void drawFocusRing(QPainter &painter, const QRect &rect, const QColor &colour, int width = 2);
