#include "RowLook.h"

#include "SafetyBadge.h"
#include "ui/kit/Alpha.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/TextStyles.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace {

// A little slack around small controls, so that a click at their edge counts.
constexpr int hitSlack = 3;

#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
// Whether the style is Fusion, also behind proxies.
bool isFusion(const QStyle* style)
{
    while (const auto* proxy = qobject_cast<const QProxyStyle*>(style))
        style = proxy->baseStyle();
    return style && style->inherits("QFusionStyle");
}
#endif

// The palette the style draws a tick box with. Fusion as Qt 6.4 has it draws
// the box's rim darker than the window colour, which on a dark palette is lost
// in the list's base; later versions draw it lighter there. So that the empty
// box shows, it is given the window colour from which it draws that rim.
QPalette checkPalette(const QPalette& palette, const QStyle* style)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    const QColor window = palette.color(QPalette::Window);
    if (isFusion(style) && window.lightness() < palette.color(QPalette::WindowText).lightness()) {
        QPalette lit = palette;
        lit.setColor(QPalette::Window, window.lighter(240 * 100 / 110)); // its rim: lighter(240), not lighter(110)
        return lit;
    }
#else
    Q_UNUSED(style);
#endif
    return palette;
}

}

RowLook::Lane::Lane(const QRect& row)
    : middle(row.top() + row.height() / 2), left(row.left() + sideMargin), right(row.left() + row.width() - sideMargin)
{
}

QRect RowLook::Lane::fromLeft(QSize size, int gap)
{
    const QRect placed(left, middle - size.height() / 2, size.width(), size.height());
    left += size.width() + gap;
    return placed;
}

QRect RowLook::Lane::fromRight(QSize size, int gap)
{
    const QRect placed(right - size.width(), middle - size.height() / 2, size.width(), size.height());
    right -= size.width() + gap;
    return placed;
}

int RowLook::Lane::room() const
{
    return std::max(0, right - left);
}

RowLook::RowLook() = default;

RowLook::~RowLook() = default;

const RowLook::Fonts& RowLook::fonts(const QFont& font) const
{
    if (fonts_ && fonts_->key == font)
        return *fonts_;
    auto m = std::make_unique<Fonts>();
    m->key = font;
    m->name = font;
    m->detail = TextStyles::caption(font);
    m->preview = TextStyles::monospaced(TextStyles::caption2(font));
    m->size = font;
    m->size.setWeight(QFont::Medium);
    m->title = TextStyles::semibold(font);
    m->subtitle = TextStyles::caption(font);
    m->totals = TextStyles::semibold(TextStyles::scaled(font, 0.92));
    m->nameHeight = QFontMetrics(m->name).height();
    m->detailLine = QFontMetrics(m->detail).lineSpacing();
    m->previewHeight = QFontMetrics(m->preview).height();
    m->sizeHeight = QFontMetrics(m->size).height();
    m->titleHeight = QFontMetrics(m->title).height();
    m->subtitleHeight = QFontMetrics(m->subtitle).height();
    m->totalsHeight = QFontMetrics(m->totals).height();
    m->textHeight = QFontMetrics(font).height();
    for (Safety safety : {Safety::regenerable, Safety::discarded, Safety::temporary, Safety::review})
        m->badges[size_t(safety)] = SafetyBadge::size(safety, font);
    fonts_ = std::move(m);
    detailWidths_.clear();
    itemTextWidths_ = {};
    return *fonts_;
}

int RowLook::detailWidth(const Fonts& fonts, const QString& detail) const
{
    auto found = detailWidths_.constFind(detail);
    if (found == detailWidths_.constEnd())
        found = detailWidths_.insert(detail, QFontMetrics(fonts.detail).horizontalAdvance(detail));
    return *found;
}

RowLook::ItemTextWidths& RowLook::itemTextWidths() const
{
    return itemTextWidths_;
}

// The size the style gives an item view's check indicator. It is asked for
// each row laid out: the answer is kept for the style and resolution.
QSize RowLook::checkIndicatorSize(const QStyleOptionViewItem& option) const
{
    const QStyle* style = styleOf(option);
    const int dpi = option.fontMetrics.fontDpi();
    if (indicator_.style == style && indicator_.dpi == dpi)
        return indicator_.size;
    QStyleOptionViewItem check;
    check.QStyleOption::operator=(option);
    check.features = QStyleOptionViewItem::HasCheckIndicator;
    indicator_ = {style, dpi,
                  QSize(style->pixelMetric(QStyle::PM_IndicatorWidth, &check, option.widget),
                        style->pixelMetric(QStyle::PM_IndicatorHeight, &check, option.widget))};
    return indicator_.size;
}

QSize RowLook::checkFrame(const QStyleOptionViewItem& option, int side) const
{
    return checkIndicatorSize(option).expandedTo(QSize(side, side));
}

// The style's own check indicator, as item views draw it: the one look of a
// check box on this desktop, themes and high contrast included.
void RowLook::paintCheck(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                         const QRect& frame, RowControls::Hit control) const
{
    QStyleOptionViewItem check;
    check.QStyleOption::operator=(option);
    check.features = QStyleOptionViewItem::HasCheckIndicator;
    check.checkState = static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt());
    check.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Selected | QStyle::State_Sunken
                     | QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
    switch (check.checkState) {
    case Qt::Unchecked: check.state |= QStyle::State_Off; break;
    case Qt::PartiallyChecked: check.state |= QStyle::State_NoChange; break;
    case Qt::Checked: check.state |= QStyle::State_On; break;
    }
    if (hovered(option, index) == control)
        check.state |= QStyle::State_MouseOver;
    if (pressed(option, index) == control)
        check.state |= QStyle::State_Sunken;
    check.rect = QStyle::alignedRect(option.direction, Qt::AlignCenter, checkIndicatorSize(option), frame);
    check.palette = checkPalette(option.palette, styleOf(option));
    styleOf(option)->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, &painter, option.widget);
}

bool RowLook::showsFocusRing(const QStyleOptionViewItem& option)
{
    return (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange);
}

// Every kind of row shows where the keyboard is with the style's own ring,
// the one the desktop draws around any focused item.
void RowLook::paintFocusRing(QPainter& painter, const QStyleOptionViewItem& option, const QRect& area)
{
    if (!showsFocusRing(option))
        return;
    FocusRing::paint(painter, option, area.adjusted(sideMargin / 2, 1, -sideMargin / 2, -1),
                     option.palette.color(QPalette::Base), QColor(), option.widget);
}

void RowLook::paintButtonWash(QPainter& painter, const QRect& rect, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Alpha::faded(palette.color(QPalette::Text), Alpha::rowButtonWash));
    painter.drawRoundedRect(QRectF(rect), 5, 5);
    painter.restore();
}

const RowControls::ViewState* RowLook::viewState(const QStyleOptionViewItem& option)
{
    return dynamic_cast<const RowControls::ViewState*>(option.widget);
}

RowControls::Hit RowLook::hovered(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const RowControls::ViewState* view = viewState(option);
    return view ? view->hoveredControl(index) : RowControls::Hit::none;
}

RowControls::Hit RowLook::pressed(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const RowControls::ViewState* view = viewState(option);
    return view ? view->pressedControl(index) : RowControls::Hit::none;
}

std::optional<double> RowLook::foldTurn(const QStyleOptionViewItem& option, Category category)
{
    const RowControls::ViewState* view = viewState(option);
    return view ? view->foldTurn(category) : std::nullopt;
}

const QStyle* RowLook::styleOf(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

QSize RowLook::square(int side)
{
    return QSize(side, side);
}

QRect RowLook::centred(const QRect& frame, int side)
{
    return QRect(frame.left() + (frame.width() - side) / 2, frame.top() + (frame.height() - side) / 2, side, side);
}

bool RowLook::near(const QRect& control, const QPoint& point)
{
    return !control.isEmpty() && control.adjusted(-hitSlack, -hitSlack, hitSlack, hitSlack).contains(point);
}
