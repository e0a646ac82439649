#pragma once

#include <QFont>
#include <QString>

// The layouts name the fonts of the platform the program came from. They map to fonts a
// Linux desktop has: Arial to the metric-compatible Liberation Sans, MS Sans Serif to a
// plain sans, MS Serif to a serif and Verdana to DejaVu Sans, its close relative.
// Every property of the font is fixed, so no part of the desktop's own font (its size,
// stretch or spacing) finds its way into a control the layouts measure.
QFont hostFont(const QString &family, double pointSize, bool bold = true);
