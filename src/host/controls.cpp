/*
 * Builds push buttons and labels in one common style, and updates a label's text together with its
 * accessible description.
 */
#include "controls.h"

#include "layout.h"

#include <QLabel>
#include <QPushButton>

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int left, int top,
                        int width, int height)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(caption);
    button->setFont(hostFont(QStringLiteral("MS Sans Serif"), 8.25));
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(true);
    placeTwips(button, left, top, width, height);
    return button;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption, int left, int top, int width,
                  int height, double pointSize)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    if (!caption.isEmpty())
        label->setAccessibleName(caption);
    // Left to itself, Qt guesses the format, and text that looks like markup would be rendered
    // instead of shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(hostFont(QStringLiteral("MS Sans Serif"), pointSize));
    placeTwips(label, left, top, width, height);
    return label;
}

void showText(QLabel *label, const QString &text)
{
    // Text that has not changed stops here, and the label and its description are left untouched.
    if (label->text() == text)
        return;
    label->setText(text);
    label->setAccessibleDescription(text);
}
