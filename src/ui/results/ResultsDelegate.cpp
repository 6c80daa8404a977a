#include "ResultsDelegate.h"

#include "ItemIcon.h"
#include "ResultsModel.h"
#include "SafetyBadge.h"
#include "model/L10n.h"
#include "ui/kit/Alpha.h"
#include "ui/kit/ClampedText.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/SystemColors.h"
#include "ui/kit/TextStyles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>

#include <array>

namespace {

// Item rows.
constexpr int sideMargin = 16;
constexpr int spacing = 10;
constexpr int itemPadY = 5;
constexpr int boxSide = 16;
constexpr int iconSide = 26;
constexpr int sizeWidth = 84;
constexpr int buttonSide = 22;
constexpr int buttonIcon = 16;
constexpr int minFlexible = 8;
constexpr int textGap = 2;
constexpr int detailMaxLines = 2;
// Category headers.
constexpr int headerSpacing = 8;
constexpr int headerPadY = 6;
constexpr int headerBoxSide = 18;
constexpr int symbolFrame = 20;
constexpr int symbolSide = 18;
constexpr int foldSide = 20;
constexpr int foldIcon = 14;
constexpr int sectionGap = 12;
constexpr int firstGap = 4;
// Warning and no-match rows.
constexpr int warningPadY = 6;
constexpr int warningIcon = 16;
constexpr int warningSpacing = 8;
constexpr int noMatchPadY = 10;
// A little slack around small controls, so that a click at their edge counts.
constexpr int hitSlack = 3;

QString grantText()
{
    return L10n::text(QStringLiteral("Concedi"), QStringLiteral("Grant"));
}

bool hasPreview(const CleanItem& item)
{
    return item.usesTool() || !item.urls.isEmpty();
}

const QStyle* styleOf(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// The rows of the index's model; none for an index of another model.
const ResultsModel* rowsOf(const QModelIndex& index)
{
    return qobject_cast<const ResultsModel*>(index.model());
}

// What the view showing the rows knows of the pointer and of folding.
const ResultsDelegate::ViewState* viewStateOf(const QStyleOptionViewItem& option)
{
    return dynamic_cast<const ResultsDelegate::ViewState*>(option.widget);
}

ResultsDelegate::Hit controlUnderPointer(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const ResultsDelegate::ViewState* view = viewStateOf(option);
    return view ? view->hoveredControl(index) : ResultsDelegate::Hit::none;
}

ResultsDelegate::Hit controlHeldDown(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const ResultsDelegate::ViewState* view = viewStateOf(option);
    return view ? view->pressedControl(index) : ResultsDelegate::Hit::none;
}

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

QStyleOptionButton grantOption(const QStyleOptionViewItem& option)
{
    QStyleOptionButton button;
    button.text = grantText();
    button.palette = option.palette;
    button.fontMetrics = option.fontMetrics;
    button.direction = option.direction;
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    return button;
}

QSize grantSize(const QStyleOptionViewItem& option)
{
    QStyleOptionButton button = grantOption(option);
    const QFontMetrics metrics(option.font);
    const QSize text(metrics.horizontalAdvance(button.text), metrics.height());
    return styleOf(option)->sizeFromContents(QStyle::CT_PushButton, &button, text, option.widget);
}

// The warning's filled triangle: its yellow is part of what it says, so it
// is drawn in the named colour rather than taken from the icon theme.
void paintWarningSign(QPainter& painter, const QRect& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect).adjusted(0.5, 1, -0.5, -0.5);
    QPainterPath triangle;
    triangle.moveTo(r.center().x(), r.top());
    triangle.lineTo(r.right(), r.bottom());
    triangle.lineTo(r.left(), r.bottom());
    triangle.closeSubpath();
    const QColor yellow = SystemColors::color(SystemColor::yellow);
    painter.setPen(QPen(yellow, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(yellow);
    painter.drawPath(triangle);
    QPen mark(Qt::white, r.width() * 0.13, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(mark);
    const double x = r.center().x();
    painter.drawLine(QPointF(x, r.top() + r.height() * 0.38), QPointF(x, r.top() + r.height() * 0.66));
    painter.drawPoint(QPointF(x, r.top() + r.height() * 0.84));
    painter.restore();
}

// Places the parts of a row from its two ends towards the middle, each one
// centred on the row's middle line; what is left between is the flexible part.
struct Lane {
    int middle;
    int left;
    int right;

    explicit Lane(const QRect& row)
        : middle(row.top() + row.height() / 2), left(row.left() + sideMargin), right(row.left() + row.width() - sideMargin)
    {
    }
    QRect fromLeft(QSize size, int gap)
    {
        const QRect placed(left, middle - size.height() / 2, size.width(), size.height());
        left += size.width() + gap;
        return placed;
    }
    QRect fromRight(QSize size, int gap)
    {
        const QRect placed(right - size.width(), middle - size.height() / 2, size.width(), size.height());
        right -= size.width() + gap;
        return placed;
    }
    int room() const { return std::max(0, right - left); }
};

QSize square(int side)
{
    return QSize(side, side);
}

}

struct ResultsDelegate::Metrics {
    QFont key; // the font these were made for
    QFont name, detail, preview, size, title, subtitle, totals;
    int nameHeight = 0, detailLine = 0, previewHeight = 0, sizeHeight = 0;
    int titleHeight = 0, subtitleHeight = 0, totalsHeight = 0, textHeight = 0;
    std::array<QSize, 4> badges;
    // The width of an item row's texts per safety level, in rows as wide as
    // `textRowWidth` with tick boxes of `textRowBox`.
    std::array<int, 4> textWidths{};
    int textRowWidth = -1;
    QSize textRowBox;
};

struct ResultsDelegate::ItemGeometry {
    QRect box, icon, name, detail, preview, badge, size, reveal, ignore;
    int textLeft = 0;
    int middle = 0; // the row's middle line
    int textWidth = 0;
    int lines = 0;
    int contentHeight = 0;
};

struct ResultsDelegate::HeaderGeometry {
    QRect area, box, symbol, title, subtitle, totals, fold;
};

struct ResultsDelegate::WarningGeometry {
    QRect icon, text, grant;
};

ResultsDelegate::ResultsDelegate(QObject* parent) : QAbstractItemDelegate(parent)
{
}

ResultsDelegate::~ResultsDelegate() = default;

// The size the style gives an item view's check indicator. It is asked for
// each row laid out: the answer is kept for the style and resolution.
QSize ResultsDelegate::checkIndicatorSize(const QStyleOptionViewItem& option) const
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

// The frame of a tick box: at least `side` square, and as large as the
// style's indicator, which is drawn centred in it.
QSize ResultsDelegate::checkFrame(const QStyleOptionViewItem& option, int side) const
{
    return checkIndicatorSize(option).expandedTo(QSize(side, side));
}

const ResultsDelegate::Metrics& ResultsDelegate::metrics(const QFont& font) const
{
    if (metrics_ && metrics_->key == font)
        return *metrics_;
    auto m = std::make_unique<Metrics>();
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
    metrics_ = std::move(m);
    detailWidths_.clear();
    return *metrics_;
}

int ResultsDelegate::viewWidth(const QStyleOptionViewItem& option) const
{
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

int ResultsDelegate::detailLines(const Metrics& m, const CleanItem& item, int width) const
{
    if (item.detail.isEmpty())
        return 0;
    auto found = detailWidths_.constFind(item.detail);
    if (found == detailWidths_.constEnd())
        found = detailWidths_.insert(item.detail, QFontMetrics(m.detail).horizontalAdvance(item.detail));
    return *found <= width ? 1 : detailMaxLines;
}

ResultsDelegate::ItemGeometry ResultsDelegate::itemEnds(const QStyleOptionViewItem& option, const QRect& row,
                                                        Safety safety) const
{
    const Metrics& m = metrics(option.font);
    Lane lane(row);
    ItemGeometry g;
    g.box = lane.fromLeft(checkFrame(option, boxSide), spacing);
    g.icon = lane.fromLeft(square(iconSide), spacing);
    g.ignore = lane.fromRight(square(buttonSide), spacing);
    g.reveal = lane.fromRight(square(buttonSide), spacing);
    g.size = lane.fromRight(QSize(sizeWidth, m.sizeHeight), spacing);
    g.badge = lane.fromRight(m.badges[size_t(safety)], spacing + minFlexible + spacing);
    g.textLeft = lane.left;
    g.textWidth = lane.room();
    g.middle = lane.middle;
    return g;
}

int ResultsDelegate::itemContentHeight(const Metrics& m, int lines, bool preview)
{
    return m.nameHeight + (lines > 0 ? textGap + lines * m.detailLine : 0) + (preview ? textGap + m.previewHeight : 0);
}

ResultsDelegate::ItemGeometry ResultsDelegate::itemGeometry(const QStyleOptionViewItem& option, const QRect& row,
                                                            const CleanItem& item) const
{
    const Metrics& m = metrics(option.font);
    ItemGeometry g = itemEnds(option, row, item.safety);
    g.lines = detailLines(m, item, g.textWidth);
    const bool preview = hasPreview(item);
    g.contentHeight = itemContentHeight(m, g.lines, preview);
    int top = g.middle - g.contentHeight / 2;
    g.name = QRect(g.textLeft, top, g.textWidth, m.nameHeight);
    top += m.nameHeight;
    if (g.lines > 0) {
        top += textGap;
        g.detail = QRect(g.textLeft, top, g.textWidth, g.lines * m.detailLine);
        top += g.detail.height();
    }
    if (preview)
        g.preview = QRect(g.textLeft, top + textGap, g.textWidth, m.previewHeight);
    return g;
}

int ResultsDelegate::headerGap(const QModelIndex& index) const
{
    return index.row() == 0 ? firstGap : sectionGap;
}

ResultsDelegate::HeaderGeometry ResultsDelegate::headerGeometry(const QStyleOptionViewItem& option,
                                                                const QModelIndex& index) const
{
    const Metrics& m = metrics(option.font);
    HeaderGeometry g;
    g.area = option.rect.adjusted(0, headerGap(index), 0, 0);
    Lane lane(g.area);
    g.box = lane.fromLeft(checkFrame(option, headerBoxSide), headerSpacing);
    g.symbol = lane.fromLeft(square(symbolFrame), headerSpacing);
    g.fold = lane.fromRight(square(foldSide), headerSpacing);
    if (const ItemGroup* group = rowsOf(index)->group(index.row())) {
        const int width = QFontMetrics(m.totals).horizontalAdvance(ResultsModel::totalsText(*group)) + 1;
        g.totals = lane.fromRight(QSize(width, m.totalsHeight), headerSpacing + minFlexible + headerSpacing);
    }
    const int top = lane.middle - (m.titleHeight + 1 + m.subtitleHeight) / 2;
    g.title = QRect(lane.left, top, lane.room(), m.titleHeight);
    g.subtitle = QRect(lane.left, top + m.titleHeight + 1, lane.room(), m.subtitleHeight);
    return g;
}

ResultsDelegate::WarningGeometry ResultsDelegate::warningGeometry(const QStyleOptionViewItem& option,
                                                                  const QModelIndex& index) const
{
    Lane lane(option.rect);
    WarningGeometry g;
    g.icon = lane.fromLeft(square(warningIcon), warningSpacing);
    if (rowsOf(index)->showsGrant(index.row()))
        g.grant = lane.fromRight(grantSize(option), warningSpacing + minFlexible);
    g.text = QRect(lane.left, option.rect.top() + warningPadY, lane.room(),
                   std::max(0, option.rect.height() - 2 * warningPadY));
    return g;
}

// Asked for every row at each layout of the list: an item row's height
// comes from a few numbers, the width of its texts being the same for every
// item of its safety level in rows of one width.
int ResultsDelegate::itemHeight(const QStyleOptionViewItem& option, const CleanItem& item, int width) const
{
    const Metrics& m = metrics(option.font);
    const QSize box = checkFrame(option, boxSide);
    if (m.textRowWidth != width || m.textRowBox != box) {
        for (Safety safety : {Safety::regenerable, Safety::discarded, Safety::temporary, Safety::review})
            metrics_->textWidths[size_t(safety)] = itemEnds(option, QRect(0, 0, width, 0), safety).textWidth;
        metrics_->textRowWidth = width;
        metrics_->textRowBox = box;
    }
    const int lines = detailLines(m, item, m.textWidths[size_t(item.safety)]);
    return std::max(itemContentHeight(m, lines, hasPreview(item)), iconSide) + 2 * itemPadY;
}

namespace {
ResultsDelegate::LayoutHook layoutHook = nullptr;
}

void ResultsDelegate::setLayoutHookForTesting(LayoutHook hook)
{
    layoutHook = hook;
}

QSize ResultsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ResultsModel* rows = rowsOf(index);
    if (!rows || index.row() >= rows->rowCount())
        return {};
    if (layoutHook)
        layoutHook(index.row());
    const Metrics& m = metrics(option.font);
    const int width = viewWidth(option);
    const int row = index.row();
    switch (rows->kind(row)) {
    case ResultsModel::Kind::item: return QSize(width, itemHeight(option, *rows->item(row), width));
    case ResultsModel::Kind::header: {
        const int content = std::max({m.titleHeight + 1 + m.subtitleHeight, symbolFrame, m.totalsHeight});
        return QSize(width, headerGap(index) + content + 2 * headerPadY);
    }
    case ResultsModel::Kind::warning: {
        QStyleOptionViewItem probe = option;
        probe.rect = QRect(0, 0, width, 0);
        const WarningGeometry g = warningGeometry(probe, index);
        const QRect text = QFontMetrics(option.font).boundingRect(QRect(0, 0, std::max(1, g.text.width()), 100000),
                                                                  Qt::TextWordWrap, rows->warning(row));
        const int content = std::max({text.height(), warningIcon, g.grant.height()});
        return QSize(width, content + 2 * warningPadY);
    }
    case ResultsModel::Kind::noMatch: return QSize(width, m.textHeight + 2 * noMatchPadY);
    }
    return {};
}

void ResultsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ResultsModel* rows = rowsOf(index);
    if (!rows || index.row() >= rows->rowCount())
        return;
    painter->save();
    switch (rows->kind(index.row())) {
    case ResultsModel::Kind::item: paintItem(*painter, option, index); break;
    case ResultsModel::Kind::header: paintHeader(*painter, option, index); break;
    case ResultsModel::Kind::warning: paintWarning(*painter, option, index); break;
    case ResultsModel::Kind::noMatch: paintNoMatch(*painter, option); break;
    }
    painter->restore();
}

void ResultsDelegate::paintRowBackground(QPainter& painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index, const QRect& area) const
{
    const QRectF shape = QRectF(area).adjusted(sideMargin / 2.0, 1, -sideMargin / 2.0, -1);
    const bool hovered = rowsOf(index)->kind(index.row()) == ResultsModel::Kind::item
        && controlUnderPointer(option, index) != Hit::none;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Alpha::faded(option.palette.color(QPalette::Text), Alpha::rowHover));
        painter.drawRoundedRect(shape, 6, 6);
    }
    painter.restore();
    paintFocusRing(painter, option, area);
}

// The view asks for the ring only while the keyboard moves the current row.
bool ResultsDelegate::showsFocusRing(const QStyleOptionViewItem& option) const
{
    return (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange);
}

// Every kind of row shows where the keyboard is with the style's own ring,
// the one the desktop draws around any focused item.
void ResultsDelegate::paintFocusRing(QPainter& painter, const QStyleOptionViewItem& option, const QRect& area) const
{
    if (!showsFocusRing(option))
        return;
    FocusRing::paint(painter, option, area.adjusted(sideMargin / 2, 1, -sideMargin / 2, -1),
                     option.palette.color(QPalette::Base), QColor(), option.widget);
}

namespace {

void drawButtonWash(QPainter& painter, const QRect& rect, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Alpha::faded(palette.color(QPalette::Text), Alpha::rowButtonWash));
    painter.drawRoundedRect(QRectF(rect), 5, 5);
    painter.restore();
}

QRect centred(const QRect& frame, int side)
{
    return QRect(frame.left() + (frame.width() - side) / 2, frame.top() + (frame.height() - side) / 2, side, side);
}

}

void ResultsDelegate::paintItem(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const CleanItem& item = *rowsOf(index)->item(index.row());
    const Metrics& m = metrics(option.font);
    const ItemGeometry g = itemGeometry(option, option.rect, item);
    const QPalette& palette = option.palette;
    paintRowBackground(painter, option, index, option.rect);

    paintCheck(painter, option, index, g.box, Hit::checkBox);
    ItemIcon::paint(painter, g.icon, item, palette);

    painter.setFont(m.name);
    painter.setPen(palette.color(QPalette::Text));
    painter.drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     QFontMetrics(m.name).elidedText(item.name, Qt::ElideMiddle, g.name.width()));
    if (g.lines > 0) {
        painter.setFont(m.detail);
        painter.setPen(TextStyles::secondary(palette));
        const QFontMetrics metrics(m.detail);
        const QStringList lines = clampText(item.detail, m.detail, g.detail.width(), g.lines).lines;
        for (qsizetype i = 0; i < lines.size(); ++i)
            painter.drawText(QPoint(g.detail.left(), g.detail.top() + int(i) * m.detailLine + metrics.ascent()),
                             lines[i]);
    }
    if (!g.preview.isEmpty()) {
        painter.setFont(m.preview);
        painter.setPen(TextStyles::tertiary(palette));
        painter.drawText(g.preview, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         QFontMetrics(m.preview).elidedText(item.removalPreview(), Qt::ElideMiddle, g.preview.width()));
    }

    SafetyBadge::paint(painter, g.badge, item.safety, option.font, palette);

    painter.setFont(m.size);
    painter.setPen(palette.color(QPalette::Text));
    painter.drawText(g.size, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, item.sizeText());

    if (!item.urls.isEmpty()) {
        if (controlUnderPointer(option, index) == Hit::reveal)
            drawButtonWash(painter, g.reveal, palette);
        Symbols::icon(QStringLiteral("magnifyingglass.circle")).paint(&painter, centred(g.reveal, buttonIcon));
    }
    if (controlUnderPointer(option, index) == Hit::ignore)
        drawButtonWash(painter, g.ignore, palette);
    painter.save();
    painter.setOpacity(TextStyles::secondary(palette).alphaF());
    Symbols::icon(QStringLiteral("eye.slash")).paint(&painter, centred(g.ignore, buttonIcon));
    painter.restore();
}

void ResultsDelegate::paintHeader(QPainter& painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    const ResultsModel& rows = *rowsOf(index);
    const ItemGroup& group = *rows.group(index.row());
    const Metrics& m = metrics(option.font);
    const HeaderGeometry g = headerGeometry(option, index);
    const QPalette& palette = option.palette;
    const QColor secondary = TextStyles::secondary(palette);
    paintRowBackground(painter, option, index, g.area);

    paintCheck(painter, option, index, g.box, Hit::categoryBox);

    Symbols::icon(CategoryInfo::symbol(group.category)).paint(&painter, centred(g.symbol, symbolSide));

    painter.setFont(m.title);
    painter.setPen(palette.color(QPalette::Text));
    painter.drawText(g.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     QFontMetrics(m.title).elidedText(CategoryInfo::title(group.category), Qt::ElideRight,
                                                      g.title.width()));
    painter.setFont(m.subtitle);
    painter.setPen(secondary);
    painter.drawText(g.subtitle, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     QFontMetrics(m.subtitle).elidedText(CategoryInfo::subtitle(group.category), Qt::ElideRight,
                                                         g.subtitle.width()));
    painter.setFont(m.totals);
    painter.setPen(palette.color(QPalette::Text));
    painter.drawText(g.totals, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, ResultsModel::totalsText(group));

    if (controlUnderPointer(option, index) == Hit::fold)
        drawButtonWash(painter, g.fold, palette);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(secondary.alphaF());
    painter.translate(QRectF(g.fold).center());
    const ViewState* view = viewStateOf(option);
    const std::optional<double> folding = view ? view->foldTurn(group.category) : std::nullopt;
    const double turn = folding.value_or(rows.isCollapsed(group.category) ? -90 : 0);
    if (turn != 0)
        painter.rotate(turn);
    Symbols::icon(QStringLiteral("chevron.down")).paint(&painter, QRect(-foldIcon / 2, -foldIcon / 2, foldIcon, foldIcon));
    painter.restore();
}

void ResultsDelegate::paintWarning(QPainter& painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    const WarningGeometry g = warningGeometry(option, index);
    paintFocusRing(painter, option, option.rect);
    paintWarningSign(painter, g.icon);
    painter.setFont(option.font);
    painter.setPen(option.palette.color(QPalette::Text));
    painter.drawText(g.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, rowsOf(index)->warning(index.row()));
    if (g.grant.isEmpty())
        return;
    QStyleOptionButton button = grantOption(option);
    button.rect = g.grant;
    if (controlUnderPointer(option, index) == Hit::grant)
        button.state |= QStyle::State_MouseOver;
    // Space and Return press the button of the focused row: it shows the focus too.
    if (showsFocusRing(option))
        button.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    if (controlHeldDown(option, index) == Hit::grant) {
        button.state |= QStyle::State_Sunken;
        button.state &= ~QStyle::State_Raised;
    }
    styleOf(option)->drawControl(QStyle::CE_PushButton, &button, &painter, option.widget);
}

void ResultsDelegate::paintNoMatch(QPainter& painter, const QStyleOptionViewItem& option) const
{
    paintFocusRing(painter, option, option.rect);
    painter.setFont(option.font);
    painter.setPen(TextStyles::secondary(option.palette));
    const QRect text = option.rect.adjusted(sideMargin, 0, -sideMargin, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     option.fontMetrics.elidedText(ResultsModel::noMatchText(), Qt::ElideRight, text.width()));
}

QRect ResultsDelegate::controlRect(const QStyleOptionViewItem& option, const QModelIndex& index, Hit control) const
{
    const ResultsModel* rows = rowsOf(index);
    if (!rows || index.row() >= rows->rowCount())
        return {};
    const int row = index.row();
    switch (rows->kind(row)) {
    case ResultsModel::Kind::item: {
        const CleanItem& item = *rows->item(row);
        const ItemGeometry g = itemGeometry(option, option.rect, item);
        switch (control) {
        case Hit::checkBox: return g.box;
        case Hit::reveal: return item.urls.isEmpty() ? QRect() : g.reveal;
        case Hit::ignore: return g.ignore;
        case Hit::row: return option.rect;
        default: return {};
        }
    }
    case ResultsModel::Kind::header: {
        const HeaderGeometry g = headerGeometry(option, index);
        if (control == Hit::categoryBox)
            return g.box;
        return control == Hit::fold ? g.fold : QRect();
    }
    case ResultsModel::Kind::warning:
        return control == Hit::grant ? warningGeometry(option, index).grant : QRect();
    case ResultsModel::Kind::noMatch: return {};
    }
    return {};
}

QRect ResultsDelegate::partRect(const QStyleOptionViewItem& option, const QModelIndex& index, Part part) const
{
    const ResultsModel* rows = rowsOf(index);
    const CleanItem* item = rows ? rows->item(index.row()) : nullptr;
    if (!item)
        return {};
    const ItemGeometry g = itemGeometry(option, option.rect, *item);
    switch (part) {
    case Part::icon: return g.icon;
    case Part::name: return g.name;
    case Part::detail: return g.detail;
    case Part::preview: return g.preview;
    case Part::badge: return g.badge;
    case Part::size: return g.size;
    case Part::space: {
        const int left = g.name.left() + g.textWidth;
        return QRect(left, option.rect.top() + itemPadY, g.badge.left() - left, option.rect.height() - 2 * itemPadY);
    }
    }
    return {};
}

ResultsDelegate::Hit ResultsDelegate::hitAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                            const QPoint& point) const
{
    const ResultsModel* rows = rowsOf(index);
    if (!rows || index.row() >= rows->rowCount() || !option.rect.contains(point))
        return Hit::none;
    const auto near = [&point](const QRect& rect) {
        return !rect.isEmpty() && rect.adjusted(-hitSlack, -hitSlack, hitSlack, hitSlack).contains(point);
    };
    switch (rows->kind(index.row())) {
    case ResultsModel::Kind::item: {
        // The buttons first: their slack must not turn into a row click.
        for (Hit control : {Hit::ignore, Hit::reveal, Hit::checkBox}) {
            if (near(controlRect(option, index, control)))
                return control;
        }
        return Hit::row;
    }
    case ResultsModel::Kind::header:
        for (Hit control : {Hit::categoryBox, Hit::fold}) {
            if (near(controlRect(option, index, control)))
                return control;
        }
        return Hit::none;
    case ResultsModel::Kind::warning:
        return controlRect(option, index, Hit::grant).contains(point) ? Hit::grant : Hit::none;
    case ResultsModel::Kind::noMatch: return Hit::none;
    }
    return Hit::none;
}

QString ResultsDelegate::toolTipAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                   const QPoint& point) const
{
    const Hit hit = hitAt(option, index, point);
    if (hit == Hit::none)
        return {};
    const ResultsModel& rows = *rowsOf(index);
    const int row = index.row();
    if (hit == Hit::categoryBox) {
        return index.data(Qt::CheckStateRole).toInt() == Qt::Checked
            ? L10n::text(QStringLiteral("Deseleziona la categoria"), QStringLiteral("Deselect the category"))
            : L10n::text(QStringLiteral("Seleziona tutta la categoria"), QStringLiteral("Select the whole category"));
    }
    const CleanItem* item = rows.item(row);
    if (!item)
        return {};
    if (hit == Hit::reveal)
        return L10n::text(QStringLiteral("Mostra nel Finder"), QStringLiteral("Show in Finder"));
    if (hit == Hit::ignore)
        return L10n::text(QStringLiteral("Ignora sempre: non mostrarlo più"),
                          QStringLiteral("Always ignore: don't show it again"));
    const Metrics& m = metrics(option.font);
    const ItemGeometry g = itemGeometry(option, option.rect, *item);
    if (g.size.contains(point))
        return item->sizeKnown ? QString()
                               : L10n::text(QStringLiteral("macOS non comunica quanto occupa"),
                                            QStringLiteral("macOS doesn't report its size"));
    // A shortened text can be read whole in its tooltip.
    if (g.name.contains(point) && QFontMetrics(m.name).horizontalAdvance(item->name) > g.name.width())
        return item->name;
    if (g.detail.contains(point)) {
        return clampText(item->detail, m.detail, g.detail.width(), g.lines).cut ? item->detail : QString();
    }
    if (g.preview.contains(point)) {
        const QString preview = item->removalPreview();
        return QFontMetrics(m.preview).horizontalAdvance(preview) > g.preview.width() ? preview : QString();
    }
    return {};
}

bool ResultsDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !view)
        return QAbstractItemDelegate::helpEvent(event, view, option, index);
    const QString tip = toolTipAt(option, index, event->pos());
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(event->globalPos(), PlainText::toolTip(tip), view->viewport(), option.rect);
    return true;
}

bool ResultsDelegate::tick(QAbstractItemModel& model, const QModelIndex& index)
{
    if (!index.isValid() || index.model() != &model || !(model.flags(index) & Qt::ItemIsUserCheckable))
        return false;
    const auto state = static_cast<Qt::CheckState>(model.data(index, Qt::CheckStateRole).toInt());
    return model.setData(index, state == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool ResultsDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    if (!model || !rowsOf(index))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Taken, so that a press on a row does not move the current row.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        return mouse->button() == Qt::LeftButton && hitAt(option, index, mouse->position().toPoint()) != Hit::none;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const Hit hit = hitAt(option, index, mouse->position().toPoint());
        // Pressed elsewhere, then moved here: no click. A view that does not
        // say what was pressed leaves it to the release alone.
        const ViewState* view = viewStateOf(option);
        if (hit == Hit::none || (view && view->pressedControl(index) != hit))
            return false;
        if (hit == Hit::row || hit == Hit::checkBox || hit == Hit::categoryBox)
            return tick(*model, index);
        emit activated(index, hit);
        return true;
    }
    case QEvent::KeyPress: {
        // Space works the current row's box, or its Grant button.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Space || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const ResultsModel& rows = *rowsOf(index);
        switch (rows.kind(index.row())) {
        case ResultsModel::Kind::item:
        case ResultsModel::Kind::header: return tick(*model, index);
        case ResultsModel::Kind::warning:
            if (!rows.showsGrant(index.row()))
                return false;
            emit activated(index, Hit::grant);
            return true;
        case ResultsModel::Kind::noMatch: return false;
        }
        return false;
    }
    default: return false;
    }
}

// The style's own check indicator, as item views draw it, from the row's
// check state: the one look of a check box on this desktop, themes and
// high contrast included. It shows the pointer over it and a press on it.
void ResultsDelegate::paintCheck(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                 const QRect& frame, Hit control) const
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
    if (controlUnderPointer(option, index) == control)
        check.state |= QStyle::State_MouseOver;
    if (controlHeldDown(option, index) == control)
        check.state |= QStyle::State_Sunken;
    check.rect = QStyle::alignedRect(option.direction, Qt::AlignCenter, checkIndicatorSize(option), frame);
    check.palette = checkPalette(option.palette, styleOf(option));
    styleOf(option)->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, &painter, option.widget);
}
