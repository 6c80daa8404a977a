/*
 * Builds the small widgets the main window's bars share: a faint rule, enlarged buttons,
 * link-styled tool buttons, a secondary text tone, a segmented choice and a filled prominent
 * button. The segmented control lays Segment buttons edge to edge in a zero-spacing row under one
 * exclusive QButtonGroup. Each segment paints its slice of a single rounded frame from its own x
 * offset and its parent's width. Segment and ProminentButton share showsFocusRing, so a dotted
 * ring appears only after the keyboard moves the focus.
 */
#include "Controls.h"

#include "TextStyles.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionFocusRect>
#include <QToolButton>

namespace {

// As the toolkit's own styles do: the ring shows where the keyboard put the
// focus, not on whatever holds it when the window opens or after a click.
bool showsFocusRing(const QWidget* widget)
{
    // Both conditions must hold: the widget has the focus, and its window is flagged for a
    // keyboard focus change, so a click-focused widget shows no ring.
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

// A one-pixel strip filled with the text colour at 16% opacity, read from the palette at each
// paint so it follows palette changes.
class Rule final : public QWidget {
public:
    explicit Rule(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor ink = palette().color(QPalette::WindowText);
        ink.setAlphaF(0.16f);
        painter.fillRect(rect(), ink);
    }
};

// One segment of a SegmentedControl. The segments abut; each draws its part
// of the control's rounded frame and, after the first, the line before it.
class Segment final : public QAbstractButton {
public:
    // StrongFocus lets both Tab and clicks reach each segment; the fixed size policy keeps the row
    // from stretching the segments.
    Segment(const QString& text, QWidget* parent) : QAbstractButton(parent)
    {
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Label width plus 28 points of padding, font height plus 12: a 40-wide label in a 16-high
        // font gives 68×28.
        return QSize(metrics.horizontalAdvance(text()) + 28, metrics.height() + 12);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        constexpr double radius = 6;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The whole control's outline in this segment's coordinates.
        const QRectF control = QRectF(-x(), 0, parentWidget()->width(), height()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath outline;
        outline.addRoundedRect(control, radius, radius);
        QPainterPath own;
        own.addRect(QRectF(rect()));
        // Only the part of the rounded outline inside this segment is filled, so only the two
        // outer ends get rounded corners.
        const QPainterPath shape = outline.intersected(own);

        const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        QColor fill = palette().color(group, QPalette::Button);
        QColor ink = palette().color(group, QPalette::ButtonText);
        if (isChecked()) {
            // Checked takes the active highlight even when disabled, then fades it, so a disabled
            // control still shows which segment is chosen.
            fill = palette().color(QPalette::Active, QPalette::Highlight);
            ink = palette().color(QPalette::Active, QPalette::HighlightedText);
            if (!isEnabled()) {
                fill.setAlphaF(0.45f);
                ink.setAlphaF(0.75f);
            }
        } else if (isDown()) {
            // Pressed but not checked yet: a slightly darker button colour.
            fill = fill.darker(115);
        }
        painter.fillPath(shape, fill);

        QColor frame = palette().color(QPalette::WindowText);
        frame.setAlphaF(0.28f);
        painter.setPen(QPen(frame, 1));
        // Clipped to this segment, so each one draws only its slice of the shared outline.
        painter.setClipRect(rect());
        painter.drawPath(outline);
        // Every segment after the first draws a separator at its left edge, so neighbours share
        // one line.
        if (x() > 0)
            painter.drawLine(QPointF(0.5, 0.5), QPointF(0.5, height() - 0.5));
        painter.setClipping(false);

        painter.setPen(ink);
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (showsFocusRing(this)) {
            // On a checked fill a highlight-coloured ring would not show, so it takes the text's
            // colour there.
            QColor focus = isChecked() ? ink : palette().color(QPalette::Highlight);
            painter.setPen(QPen(focus, 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5), 3, 3);
        }
    }
};

}

namespace Controls {

QWidget* divider(QWidget* parent)
{
    // The rule is parented, so the parent owns and deletes it.
    return new Rule(parent);
}

void makeLarge(QPushButton* button, double scale)
{
    if (scale != 1.0) {
        QFont font = button->font();
        // Only point-sized fonts are scaled; a pixel-sized font reports -1 here and keeps its
        // size.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * scale);
        button->setFont(font);
    }
    const int height = button->sizeHint().height();
    // A minimum height a quarter above the hint taken after any font change.
    button->setMinimumHeight(int(height * 1.25));
}

QToolButton* linkButton(const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QPalette palette = button->palette();
    // Only the Active and Inactive groups take the link colour; Disabled keeps its dimmed button
    // text.
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::ButtonText, palette.color(group, QPalette::Link));
    button->setPalette(palette);
    return button;
}

void setSecondary(QWidget* widget)
{
    QPalette palette = widget->palette();
    const QColor dim = TextStyles::secondary(palette);
    palette.setColor(QPalette::WindowText, dim);
    // Both roles get the tone, so labels and buttons alike pick it up.
    palette.setColor(QPalette::ButtonText, dim);
    widget->setPalette(palette);
}

}

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent) : QWidget(parent)
{
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto* segment = new Segment(labels[i], this);
        // Button ids are positions in labels, so current(), setCurrent() and chosen all use the
        // same indices.
        group_->addButton(segment, int(i));
        layout->addWidget(segment);
    }
    // Equal segments, as wide as the widest label.
    int widest = 0;
    // Every segment gets the widest hint: labels hinted 60, 80 and 70 wide all become 80.
    for (QAbstractButton* button : group_->buttons())
        widest = std::max(widest, button->sizeHint().width());
    for (QAbstractButton* button : group_->buttons())
        button->setFixedWidth(widest);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // idClicked follows user activation, not the setChecked in setCurrent, so chosen reports only
    // the user's choices.
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedControl::chosen);
}

int SegmentedControl::current() const
{
    // -1 while no segment is checked, as after construction.
    return group_->checkedId();
}

void SegmentedControl::setCurrent(int index)
{
    // An index with no segment is ignored.
    if (QAbstractButton* button = group_->button(index))
        button->setChecked(true);
}

QAbstractButton* SegmentedControl::segment(int index) const
{
    // Null for an index with no segment.
    return group_->button(index);
}

int SegmentedControl::count() const
{
    return int(group_->buttons().size());
}

ProminentButton::ProminentButton(const QIcon& icon, const QString& text, QWidget* parent)
    : QPushButton(icon, text, parent)
{
    // Asks for hover events; enter and leave below keep hovered_ for the lighter fill.
    setAttribute(Qt::WA_Hover);
}

ProminentButton::ProminentButton(const QString& text, QWidget* parent) : ProminentButton(QIcon(), text, parent) {}

void ProminentButton::setFill(const QColor& fill)
{
    fill_ = fill;
    update();
}

QColor ProminentButton::fill() const
{
    // Without setFill, the active highlight is read at each paint, so the fill follows palette
    // changes.
    return fill_.value_or(palette().color(QPalette::Active, QPalette::Highlight));
}

void ProminentButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QPushButton::enterEvent(event);
}

void ProminentButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QPushButton::leaveEvent(event);
}

void ProminentButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = this->fill();
    QColor ink = Qt::white;
    // Disabled replaces both the fill and the white ink; pressed is checked before hover, so it
    // wins while the pointer is over the button.
    if (!isEnabled()) {
        fill = palette().color(QPalette::Disabled, QPalette::Button);
        ink = palette().color(QPalette::Disabled, QPalette::ButtonText);
    } else if (isDown()) {
        fill = fill.darker(118);
    } else if (hovered_) {
        fill = fill.lighter(108);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
    if (showsFocusRing(this)) {
        painter.setPen(QPen(ink, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(2.5, 2.5, -2.5, -2.5), 4, 4);
    }

    // The icon in the text's colour, then the text, centred together.
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const QSize iconSz = icon().isNull() ? QSize() : iconSize();
    const int gap = icon().isNull() ? 0 : 6;
    const int total = iconSz.width() + gap + textWidth;
    // Icon and text are centred as one block: a 16-point icon, a 6-point gap and 80 points of text
    // in a 200-wide button start at x 49.
    int x = (width() - total) / 2;
    if (!icon().isNull()) {
        QPixmap glyph = icon().pixmap(iconSz, devicePixelRatioF());
        QPainter tint(&glyph);
        // SourceIn keeps the glyph's alpha and replaces its colours with the ink, so any icon
        // draws in the text colour.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(glyph.rect(), ink);
        tint.end();
        painter.drawPixmap(QPoint(x, (height() - iconSz.height()) / 2), glyph);
        x += iconSz.width() + gap;
    }
    painter.setPen(ink);
    // The text box is its measured width plus one point, left-aligned at the running x after the
    // icon.
    painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
