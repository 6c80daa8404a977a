/*
 * Lays out, paints and hit-tests one result row for a found item. ends() places the fixed parts
 * from both sides of the row through a RowLook::Lane, and the texts get whatever room is left
 * between them. geometry() then stacks the name, the detail and the removal text so that the block
 * is centred on the row's middle line. paint, controlRect, partRect, hitAt and toolTipAt each
 * rebuild the geometry from the option's rect, so they agree only when given the same option.
 * height() instead reads text widths that are cached per safety level in the look's
 * ItemTextWidths.
 */
#include "ItemRow.h"

#include "ItemIcon.h"
#include "RowLook.h"
#include "SafetyBadge.h"
#include "model/L10n.h"
#include "ui/kit/Alpha.h"
#include "ui/kit/ClampedText.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyles.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace {

constexpr int spacing = 10;
constexpr int itemPadY = 5;
constexpr int boxSide = 16;
constexpr int iconSide = 26;
constexpr int sizeWidth = 84;
constexpr int buttonSide = 22;
constexpr int buttonIcon = 16;
constexpr int textGap = 2;
// The detail takes one line when its full width fits and this many lines otherwise; clampText cuts
// it to fit when painted.
constexpr int detailMaxLines = 2;

// One test decides whether the removal text line exists, for both height() and geometry(), so the
// measured height and the painted layout always match.
bool hasPreview(const CleanItem& item)
{
    return item.usesTool() || !item.urls.isEmpty();
}

// The height of the texts: the name, the detail's lines, the removal text.
int textsHeight(const RowLook::Fonts& m, int lines, bool preview)
{
    // Worked example: with nameHeight 16, detailLine 14 and previewHeight 13, two detail lines
    // plus a preview give 16 + (2 + 28) + (2 + 13) = 61; with no detail and no preview it is just
    // 16.
    return m.nameHeight + (lines > 0 ? textGap + lines * m.detailLine : 0) + (preview ? textGap + m.previewHeight : 0);
}

}

struct ItemRow::Geometry {
    QRect box, icon, name, detail, preview, badge, size, reveal, ignore;
    int textLeft = 0;
    int middle = 0; // the row's middle line
    int textWidth = 0;
    // 0 when the detail is empty, otherwise 1 or detailMaxLines, as decided by detailLines() for
    // textWidth.
    int lines = 0;
    int contentHeight = 0;
};

using Hit = RowControls::Hit;

ItemRow::ItemRow(const RowLook& look, const QStyleOptionViewItem& option, const QModelIndex& index,
                 const CleanItem& item)
    : look_(look), option_(option), index_(index), item_(item)
{
}

// Measures the detail's full width in the row's detail font and compares it with the room for the
// texts.
int ItemRow::detailLines(int width) const
{
    if (item_.detail.isEmpty())
        return 0;
    return look_.detailWidth(look_.fonts(option_.font), item_.detail) <= width ? 1 : detailMaxLines;
}

// The box and icon are taken from the left and the ignore, reveal, size and badge parts from the
// right, in that order. The reveal square is reserved even for items without paths, so the room
// for the texts does not depend on them.
ItemRow::Geometry ItemRow::ends(const QRect& row, Safety safety) const
{
    const RowLook::Fonts& m = look_.fonts(option_.font);
    RowLook::Lane lane(row);
    Geometry g;
    g.box = lane.fromLeft(look_.checkFrame(option_, boxSide), spacing);
    g.icon = lane.fromLeft(RowLook::square(iconSide), spacing);
    g.ignore = lane.fromRight(RowLook::square(buttonSide), spacing);
    g.reveal = lane.fromRight(RowLook::square(buttonSide), spacing);
    g.size = lane.fromRight(QSize(sizeWidth, m.sizeHeight), spacing);
    // Badges are indexed by safety level, and the gap before the badge is wider than the others:
    // spacing + RowLook::minFlexible + spacing.
    g.badge = lane.fromRight(m.badges[size_t(safety)], spacing + RowLook::minFlexible + spacing);
    g.textLeft = lane.left;
    g.textWidth = lane.room();
    g.middle = lane.middle;
    return g;
}

ItemRow::Geometry ItemRow::geometry() const
{
    const RowLook::Fonts& m = look_.fonts(option_.font);
    Geometry g = ends(option_.rect, item_.safety);
    g.lines = detailLines(g.textWidth);
    const bool preview = hasPreview(item_);
    g.contentHeight = textsHeight(m, g.lines, preview);
    // Centres the text block on the middle line: for example, middle 30 and contentHeight 61 put
    // the name's top at 0, because the integer halving gives 30.
    int top = g.middle - g.contentHeight / 2;
    g.name = QRect(g.textLeft, top, g.textWidth, m.nameHeight);
    top += m.nameHeight;
    if (g.lines > 0) {
        top += textGap;
        g.detail = QRect(g.textLeft, top, g.textWidth, g.lines * m.detailLine);
        top += g.detail.height();
    }
    // With no preview, g.preview stays an empty QRect. paint() and partRect() use that emptiness
    // to mean the line is absent.
    if (preview)
        g.preview = QRect(g.textLeft, top + textGap, g.textWidth, m.previewHeight);
    return g;
}

// Asked for every row at each layout of the list: the height comes from a
// few numbers, the width of the texts being the same for every item of a
// safety level in rows of one width.
int ItemRow::height(int width) const
{
    const RowLook::Fonts& m = look_.fonts(option_.font);
    const QSize box = look_.checkFrame(option_, boxSide);
    RowLook::ItemTextWidths& texts = look_.itemTextWidths();
    // The cached widths are rebuilt only when the row width or the tick box frame changes. Between
    // rebuilds, each row's height costs one width measurement of its detail.
    if (texts.rowWidth != width || texts.box != box) {
        for (Safety safety : {Safety::regenerable, Safety::discarded, Safety::temporary, Safety::review})
            texts.widths[size_t(safety)] = ends(QRect(0, 0, width, 0), safety).textWidth;
        texts.rowWidth = width;
        texts.box = box;
    }
    const int lines = detailLines(texts.widths[size_t(item_.safety)]);
    // The icon sets a floor: a name-only row with a 16-pixel name is max(16, 26) + 2 * 5 = 36
    // pixels tall.
    return std::max(textsHeight(m, lines, hasPreview(item_)), iconSide) + 2 * itemPadY;
}

void ItemRow::paint(QPainter& painter) const
{
    const QStyleOptionViewItem& option = option_;
    const RowLook::Fonts& m = look_.fonts(option.font);
    const Geometry g = geometry();
    const QPalette& palette = option.palette;
    const Hit hovered = RowLook::hovered(option, index_);

    // The row under the pointer stands out.
    painter.save();
    // Antialiasing applies only to the hover wash; save and restore keep it from reaching the
    // texts and controls painted after.
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovered != Hit::none) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Alpha::faded(palette.color(QPalette::Text), Alpha::rowHover));
        // The wash is inset by half the side margin on each side and 1 pixel at the top and
        // bottom, and drawn with rounded corners of radius 6.
        painter.drawRoundedRect(QRectF(option.rect).adjusted(RowLook::sideMargin / 2.0, 1, -RowLook::sideMargin / 2.0, -1),
                                6, 6);
    }
    painter.restore();
    RowLook::paintFocusRing(painter, option, option.rect);

    look_.paintCheck(painter, option, index_, g.box, Hit::checkBox);
    ItemIcon::paint(painter, g.icon, item_, palette);

    painter.setFont(m.name);
    painter.setPen(palette.color(QPalette::Text));
    painter.drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     QFontMetrics(m.name).elidedText(item_.name, Qt::ElideMiddle, g.name.width()));
    if (g.lines > 0) {
        painter.setFont(m.detail);
        painter.setPen(TextStyles::secondary(palette));
        const QFontMetrics metrics(m.detail);
        // Each detail line is drawn at its own baseline: the top plus i times detailLine plus the
        // font's ascent.
        const QStringList lines = clampText(item_.detail, m.detail, g.detail.width(), g.lines).lines;
        for (qsizetype i = 0; i < lines.size(); ++i)
            painter.drawText(QPoint(g.detail.left(), g.detail.top() + int(i) * m.detailLine + metrics.ascent()),
                             lines[i]);
    }
    if (!g.preview.isEmpty()) {
        painter.setFont(m.preview);
        painter.setPen(TextStyles::tertiary(palette));
        painter.drawText(g.preview, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         QFontMetrics(m.preview).elidedText(item_.removalPreview(), Qt::ElideMiddle, g.preview.width()));
    }

    SafetyBadge::paint(painter, g.badge, item_.safety, option.font, palette);

    painter.setFont(m.size);
    painter.setPen(palette.color(QPalette::Text));
    painter.drawText(g.size, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, item_.sizeText());

    // The reveal button is drawn only for items with paths, matching controlRect, which gives an
    // empty rect otherwise.
    if (!item_.urls.isEmpty()) {
        if (hovered == Hit::reveal)
            RowLook::paintButtonWash(painter, g.reveal, palette);
        Symbols::icon(QStringLiteral("magnifyingglass.circle")).paint(&painter, RowLook::centred(g.reveal, buttonIcon));
    }
    if (hovered == Hit::ignore)
        RowLook::paintButtonWash(painter, g.ignore, palette);
    painter.save();
    // The ignore icon is dimmed to the opacity of the secondary text colour, while the reveal icon
    // is drawn at full strength.
    painter.setOpacity(TextStyles::secondary(palette).alphaF());
    Symbols::icon(QStringLiteral("eye.slash")).paint(&painter, RowLook::centred(g.ignore, buttonIcon));
    painter.restore();
}

QRect ItemRow::controlRect(Hit control) const
{
    const Geometry g = geometry();
    switch (control) {
    case Hit::checkBox: return g.box;
    // An empty rect here means an item without paths offers no reveal target.
    case Hit::reveal: return item_.urls.isEmpty() ? QRect() : g.reveal;
    case Hit::ignore: return g.ignore;
    case Hit::row: return option_.rect;
    default: return {};
    }
}

QRect ItemRow::partRect(RowControls::Part part) const
{
    using Part = RowControls::Part;
    const Geometry g = geometry();
    switch (part) {
    case Part::icon: return g.icon;
    case Part::name: return g.name;
    case Part::detail: return g.detail;
    case Part::preview: return g.preview;
    case Part::badge: return g.badge;
    case Part::size: return g.size;
    case Part::space: {
        // The space runs from the end of the text column to the badge's left edge, inset
        // vertically by itemPadY like the row's content.
        const int left = g.name.left() + g.textWidth;
        return QRect(left, option_.rect.top() + itemPadY, g.badge.left() - left, option_.rect.height() - 2 * itemPadY);
    }
    }
    // Reached only for a Part value the switch does not list.
    return {};
}

Hit ItemRow::hitAt(const QPoint& point) const
{
    // The buttons first: their slack must not turn into a row click.
    for (Hit control : {Hit::ignore, Hit::reveal, Hit::checkBox}) {
        if (RowLook::near(controlRect(control), point))
            return control;
    }
    return Hit::row;
}

QString ItemRow::toolTipAt(const QPoint& point) const
{
    const Hit hit = hitAt(point);
    if (hit == Hit::reveal)
        return L10n::text(QStringLiteral("Mostra nel Finder"), QStringLiteral("Show in Finder"));
    if (hit == Hit::ignore)
        return L10n::text(QStringLiteral("Ignora sempre: non mostrarlo più"),
                          QStringLiteral("Always ignore: don't show it again"));
    const RowLook::Fonts& m = look_.fonts(option_.font);
    const Geometry g = geometry();
    // The size shows a tooltip only when the size is unknown; a known size says nothing.
    if (g.size.contains(point))
        return item_.sizeKnown ? QString()
                               : L10n::text(QStringLiteral("macOS non comunica quanto occupa"),
                                            QStringLiteral("macOS doesn't report its size"));
    // A shortened text can be read whole in its tooltip.
    if (g.name.contains(point) && QFontMetrics(m.name).horizontalAdvance(item_.name) > g.name.width())
        return item_.name;
    if (g.detail.contains(point))
        return clampText(item_.detail, m.detail, g.detail.width(), g.lines).cut ? item_.detail : QString();
    if (g.preview.contains(point)) {
        const QString preview = item_.removalPreview();
        return QFontMetrics(m.preview).horizontalAdvance(preview) > g.preview.width() ? preview : QString();
    }
    return {};
}

Hit ItemRow::keyControl() const
{
    // Each item row gives the tick box to the keyboard.
    return Hit::checkBox;
}
