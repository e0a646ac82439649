#include "host_font.h"

#include <QStringList>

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

    // A font made from a family starts from Qt's own defaults, not the desktop's font, and
    // marking every property as set keeps a widget from taking the rest from its parent.
    QFont font(families.first());
    font.setFamilies(families);
    font.setStyleHint(family == u"MS Serif" ? QFont::Serif : QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}
