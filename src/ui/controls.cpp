#include "controls.h"

#include "layout.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace {

// The edge of every button, dark enough to stand out from any face and from the window.
const QColor kButtonEdge(64, 64, 64);

class FlatButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QPalette &colours = palette();
        const QColor face = colours.color(QPalette::Button);
        const QColor ink = colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
        painter.fillRect(rect(), isDown() ? face.darker(125) : face);
        painter.setPen(kButtonEdge);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        if (hasFocus())
            drawFocusRing(painter, rect().adjusted(1, 1, -1, -1), ink);
        painter.setPen(ink);
        painter.setFont(font());
        // Pressed, the caption moves a pixel down and right, as a flat button's does.
        const QRect captionRect = isDown() ? rect().translated(1, 1) : rect();
        painter.drawText(captionRect, Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }
};

class PictureBox final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        drawFocusRing(painter, rect(), Qt::black);
        drawFocusRing(painter, rect().adjusted(2, 2, -2, -2), Qt::white);
    }
};

// A label whose background covers its text and no more, so where it overlaps a control
// behind it only its text hides what lies there.
class TextBackedLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (!text().isEmpty()) {
            QPainter painter(this);
            const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
            const QRect covered = fontMetrics().boundingRect(contentsRect(), flags, text());
            painter.fillRect(covered.intersected(rect()), palette().color(backgroundRole()));
        }
        QLabel::paintEvent(event);
    }
};

// Draws the cells as the style does, without the style's own focus mark, and then the
// row's share of the ring: top and bottom in every cell, the sides in the first and last.
class CurrentRowDelegate final : public QStyledItemDelegate {
public:
    explicit CurrentRowDelegate(QAbstractItemView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem plain = option;
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
        if (!m_view->hasFocus() || index.row() != m_view->currentIndex().row())
            return;
        constexpr int width = 2;
        const QRect cell = option.rect;
        const QColor ink = Qt::black;
        painter->fillRect(QRect(cell.left(), cell.top(), cell.width(), width), ink);
        painter->fillRect(QRect(cell.left(), cell.bottom() - width + 1, cell.width(), width), ink);
        if (index.column() == 0)
            painter->fillRect(QRect(cell.left(), cell.top(), width, cell.height()), ink);
        if (index.column() == index.model()->columnCount(index.parent()) - 1)
            painter->fillRect(QRect(cell.right() - width + 1, cell.top(), width, cell.height()), ink);
    }

    // The view repaints only the current cell when the focus comes or goes, not the row.
    // The delegate's own filter is for cell editors and would take the view's keys for an
    // editor's, so the view's events stop here.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_view)
            return QStyledItemDelegate::eventFilter(watched, event);
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            m_view->viewport()->update();
        return false;
    }

private:
    QAbstractItemView *m_view;
};

} // namespace

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int left, int top,
                        int width, int height)
{
    auto *button = new FlatButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(caption);
    button->setFont(hostFont(QStringLiteral("MS Sans Serif"), 8.25));
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(true);
    placeTwips(button, left, top, width, height);
    return button;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption, int left, int top, int width,
                  int height, double pointSize, LabelBackground background)
{
    QLabel *label = background == LabelBackground::WholeLabel ? new QLabel(caption, parent)
                                                              : new TextBackedLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    if (!caption.isEmpty())
        label->setAccessibleName(caption);
    label->setTextFormat(Qt::PlainText);
    label->setFont(hostFont(QStringLiteral("MS Sans Serif"), pointSize));
    // A label is opaque in its window's background colour, so of two labels that overlap
    // the one in front hides the other instead of mixing their texts.
    label->setAutoFillBackground(background == LabelBackground::WholeLabel);
    placeTwips(label, left, top, width, height);
    return label;
}

QPixmap programPicture(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QLabel *makePicture(QWidget *parent, const char *name, const QPixmap &picture, int left, int top, int width,
                    int height)
{
    auto *box = new PictureBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    box->setPixmap(picture);
    box->setFocusPolicy(Qt::StrongFocus);
    placeTwips(box, left, top, width, height);
    return box;
}

void showText(QLabel *label, const QString &text)
{
    if (label->text() == text)
        return;
    label->setText(text);
    // The stored texts are blank-filled, and a run of blanks says nothing aloud.
    const QString spoken = text.simplified();
    label->setAccessibleName(spoken.isEmpty() ? label->accessibleDescription() : spoken);
}

void markCurrentRow(QAbstractItemView *view)
{
    auto *delegate = new CurrentRowDelegate(view);
    view->setItemDelegate(delegate);
    view->installEventFilter(delegate);
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view->viewport(),
                     qOverload<>(&QWidget::update));
}

void drawFocusRing(QPainter &painter, const QRect &rect, const QColor &colour, int width)
{
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), width), colour);
    painter.fillRect(QRect(rect.left(), rect.bottom() - width + 1, rect.width(), width), colour);
    painter.fillRect(QRect(rect.left(), rect.top(), width, rect.height()), colour);
    painter.fillRect(QRect(rect.right() - width + 1, rect.top(), width, rect.height()), colour);
}
