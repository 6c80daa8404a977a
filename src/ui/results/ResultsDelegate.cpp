/*
 * Draws, sizes and hit-tests the rows of the results list by turning each index into a value of
 * its row kind and handing the call to that value through std::visit. rowAt rebuilds that value
 * from the ResultsModel behind the index and the shared RowLook on every call, so nothing about a
 * row is kept between calls. Mouse presses over a control are taken, and the action happens on the
 * release, and only if the view reports the same control as pressed. Space works the row's key
 * control. work() turns a control either into a tick of Qt::CheckStateRole through the model or
 * into the activated() signal.
 */
#include "ResultsDelegate.h"

#include "CategoryHeader.h"
#include "ItemRow.h"
#include "NoMatchRow.h"
#include "ResultsModel.h"
#include "RowLook.h"
#include "WarningRow.h"
#include "ui/kit/PlainText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <variant>

namespace {

using ResultsRow = std::variant<ItemRow, CategoryHeader, WarningRow, NoMatchRow>;

// The row of the index as its kind's own type; none for an index of another model.
std::optional<ResultsRow> rowAt(const RowLook& look, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Only a ResultsModel knows the kinds of its rows. An index of any other model, or a row past
    // the end, yields none, so every caller returns an empty result.
    const auto* rows = qobject_cast<const ResultsModel*>(index.model());
    if (!rows || index.row() >= rows->rowCount())
        return std::nullopt;
    const int row = index.row();
    switch (rows->kind(row)) {
    case ResultsModel::Kind::item: return ItemRow(look, option, index, *rows->item(row));
    case ResultsModel::Kind::header: {
        const ItemGroup& group = *rows->group(row);
        // The header is built with its category's fold state as the model holds it now.
        return CategoryHeader(look, option, index, group, rows->isCollapsed(group.category));
    }
    case ResultsModel::Kind::warning: return WarningRow(option, index, rows->warning(row), rows->showsGrant(row));
    case ResultsModel::Kind::noMatch: return NoMatchRow(look, option);
    }
    // Reached only if the kind holds a value outside the enum, since each kind returns above.
    return std::nullopt;
}

// Shared by every delegate in the program; sizeHint calls it only while it is set.
ResultsDelegate::LayoutHook layoutHook = nullptr;

}

ResultsDelegate::ResultsDelegate(QObject* parent) : QAbstractItemDelegate(parent), look_(std::make_unique<RowLook>())
{
}

ResultsDelegate::~ResultsDelegate() = default;

void ResultsDelegate::setLayoutHookForTesting(LayoutHook hook)
{
    layoutHook = hook;
}

int ResultsDelegate::viewWidth(const QStyleOptionViewItem& option) const
{
    // Each row's size hint takes the viewport's width. A delegate used without a view falls back
    // to the width of the option's rect.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

QSize ResultsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const std::optional<ResultsRow> row = rowAt(*look_, option, index);
    if (!row)
        return {};
    // Called only for rows of a ResultsModel, before the height is worked out.
    if (layoutHook)
        layoutHook(index.row());
    const int width = viewWidth(option);
    // The height depends on the width, so each kind is asked for its height at the viewport's
    // width.
    return QSize(width, std::visit([width](const auto& kind) { return kind.height(width); }, *row));
}

void ResultsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const std::optional<ResultsRow> row = rowAt(*look_, option, index);
    if (!row)
        return;
    // The painter is saved and restored so that whatever a row sets on it (pen, brush, clip) does
    // not carry over to the next row painted with it.
    painter->save();
    std::visit([painter](const auto& kind) { kind.paint(*painter); }, *row);
    painter->restore();
}

QRect ResultsDelegate::controlRect(const QStyleOptionViewItem& option, const QModelIndex& index, Hit control) const
{
    const std::optional<ResultsRow> row = rowAt(*look_, option, index);
    if (!row)
        return {};
    return std::visit([control](const auto& kind) { return kind.controlRect(control); }, *row);
}

QRect ResultsDelegate::partRect(const QStyleOptionViewItem& option, const QModelIndex& index, Part part) const
{
    // Parts are an item row's alone.
    const std::optional<ResultsRow> row = rowAt(*look_, option, index);
    // get_if gives null for headers, warnings and the no-match row, so these get an empty rect.
    const auto* item = row ? std::get_if<ItemRow>(&*row) : nullptr;
    return item ? item->partRect(part) : QRect();
}

ResultsDelegate::Hit ResultsDelegate::hitAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                            const QPoint& point) const
{
    const std::optional<ResultsRow> row = rowAt(*look_, option, index);
    // A point outside the row's rect counts as over nothing, whatever the kind would map it to.
    if (!row || !option.rect.contains(point))
        return Hit::none;
    return std::visit([&point](const auto& kind) { return kind.hitAt(point); }, *row);
}

QString ResultsDelegate::toolTipAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                   const QPoint& point) const
{
    const std::optional<ResultsRow> row = rowAt(*look_, option, index);
    if (!row || !option.rect.contains(point))
        return {};
    return std::visit([&point](const auto& kind) { return kind.toolTipAt(point); }, *row);
}

bool ResultsDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    // Help events other than tooltips, and events without a view, keep the base class's handling.
    if (event->type() != QEvent::ToolTip || !view)
        return QAbstractItemDelegate::helpEvent(event, view, option, index);
    const QString tip = toolTipAt(option, index, event->pos());
    if (tip.isEmpty()) {
        // Hides any tooltip still showing from another spot, so that moving onto a place without a
        // tip clears it.
        QToolTip::hideText();
        return false;
    }
    // Passing the row's rect as the tooltip's area makes Qt hide the tip once the pointer leaves
    // the row.
    QToolTip::showText(event->globalPos(), PlainText::toolTip(tip), view->viewport(), option.rect);
    return true;
}

bool ResultsDelegate::tick(QAbstractItemModel& model, const QModelIndex& index)
{
    // An index of another model is refused, so that only the model given is changed. Rows without
    // Qt::ItemIsUserCheckable, such as warnings and the no-match row, have no box.
    if (!index.isValid() || index.model() != &model || !(model.flags(index) & Qt::ItemIsUserCheckable))
        return false;
    // Only Checked turns into Unchecked. Both Unchecked and PartiallyChecked turn into Checked, so
    // a partly ticked header ticks its whole group.
    const auto state = static_cast<Qt::CheckState>(model.data(index, Qt::CheckStateRole).toInt());
    return model.setData(index, state == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool ResultsDelegate::work(QAbstractItemModel& model, const QModelIndex& index, Hit control)
{
    switch (control) {
    case Hit::none: return false;
    case Hit::row:
    case Hit::checkBox:
    case Hit::categoryBox: return tick(model, index);
    case Hit::reveal:
    case Hit::ignore:
    case Hit::fold:
    // These controls change nothing here. Returning true marks the event as handled while the list
    // decides what to do.
    case Hit::grant: emit activated(index, control); return true;
    }
    // Reached only for a value outside the enum.
    return false;
}

bool ResultsDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    const std::optional<ResultsRow> row = rowAt(*look_, option, index);
    // With no model, or with an index the results model does not know, the event is left to the
    // view's own handling.
    if (!model || !row)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Taken, so that a press on a row does not move the current row.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A right or middle press, or a press over nothing, is left to the view. A left press over
        // the row itself or over any control is taken.
        return mouse->button() == Qt::LeftButton && hitAt(option, index, mouse->position().toPoint()) != Hit::none;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const Hit hit = hitAt(option, index, mouse->position().toPoint());
        // Pressed elsewhere, then moved here: no click. A view that does not
        // say what was pressed leaves it to the release alone.
        const ViewState* view = RowLook::viewState(option);
        // For example, a press on the tick box dragged to the reveal button and released there
        // sees the pressed control (the box) differ from the hit (reveal), so nothing happens.
        if (hit == Hit::none || (view && view->pressedControl(index) != hit))
            return false;
        return work(*model, index, hit);
    }
    case QEvent::KeyPress: {
        // Space works the current row's box, or its Grant button.
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is allowed, so Space on the keypad still works. Shift+Space or any
        // other modifier is refused.
        if (key->key() != Qt::Key_Space || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Each kind picks the control that Space works on it. A row without one gives Hit::none,
        // for which work returns false.
        return work(*model, index, std::visit([](const auto& kind) { return kind.keyControl(); }, *row));
    }
    default: return false;
    }
}
