/*
 * Exposes the results list to assistive technology. install() registers a factory that makes a
 * ResultsAccessible for each ResultsView, and that gives a ResultsRowAccessible for each model
 * row. Each row interface asks the model and the view for its role, text, state and actions every
 * time it is queried, and sends actions back through ResultsDelegate::tick, ResultsView::press and
 * showMenu. A category header row also has one child, a CategoryBoxAccessible for its tick box.
 * That child is registered the first time it is asked for and deleted together with the row
 * interface.
 */
#include "ResultsAccessible.h"

#include "CategoryHeader.h"
#include "ResultsModel.h"
#include "ResultsView.h"
#include "model/L10n.h"
#include "ui/kit/Accessibility.h"

#include <QAccessibleActionInterface>
#include <QPointer>
#include <QWidget>

namespace {

// The actions of a category's header that Qt names none for.
const QString expandAction = QStringLiteral("Expand");
// Both names are returned by actionNames(), matched in doAction() and translated in
// localizedActionName().
const QString collapseAction = QStringLiteral("Collapse");

// The row that stands at a place of the list; it reads the view each time it
// is asked, so the place stands for whatever row the list now shows there.
class ResultsRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // row_ is a position in the model, not a persistent index, so the same interface follows
    // whatever row is at that place.
    ResultsRowAccessible(ResultsView* view, int row) : view_(view), row_(row) {}
    ~ResultsRowAccessible() override
    {
        // Removes the tick box interface that child() registered, if one was ever made.
        if (tickBox_)
            QAccessible::deleteAccessibleInterface(tickBox_);
    }

    // Valid only while the view is alive, its model is a ResultsModel and the row is below the row
    // count.
    bool isValid() const override { return view_ && rows() && row_ < rows()->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    // The row's parent is the view's own interface, found through Qt's registry.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    // Only a header row has a child: its category tick box at index 0.
    int childCount() const override { return isHeader() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The child is matched by its registered id, so only the interface made by child() counts
        // as index 0.
        return child && tickBox_ && QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child)) == tickBox_ ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QAccessible::Role role() const override
    {
        // Item rows read as check boxes; headers, warnings and the no-match row read as list
        // items.
        return isValid() && rows()->kind(row_) == ResultsModel::Kind::item ? QAccessible::CheckBox
                                                                            : QAccessible::ListItem;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        switch (kind) {
        case QAccessible::Name: return Accessibility::readable(index().data(Qt::AccessibleTextRole).toString());
        case QAccessible::Description:
            return Accessibility::readable(index().data(Qt::AccessibleDescriptionRole).toString());
        default: return {};
        }
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect area = view_->visualRect(index());
        // visualRect is in viewport coordinates, so it is moved by the viewport's global origin.
        return area.translated(view_->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QModelIndex at = index();
        state.focusable = true;
        // A row counts as focused only if it is the current index and the view itself has focus.
        state.focused = at == view_->currentIndex() && view_->hasFocus();
        state.invisible = !view_->viewport()->rect().intersects(view_->visualRect(at));
        // The check state comes from the model's CheckStateRole, and a partly ticked row is
        // reported as mixed.
        if (view_->model()->flags(at) & Qt::ItemIsUserCheckable) {
            state.checkable = true;
            const auto tick = static_cast<Qt::CheckState>(at.data(Qt::CheckStateRole).toInt());
            state.checked = tick == Qt::Checked;
            state.checkStateMixed = tick == Qt::PartiallyChecked;
        }
        if (isHeader()) {
            // A header's folded state comes from the model, through the category of the row's
            // group.
            const bool folded = rows()->isCollapsed(rows()->group(row_)->category);
            state.expandable = true;
            state.expanded = !folded;
            state.collapsed = folded;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!isValid())
            return {};
        switch (rows()->kind(row_)) {
        case ResultsModel::Kind::item: return {toggleAction(), showMenuAction(), setFocusAction()};
        case ResultsModel::Kind::header:
            return {toggleAction(), state().collapsed ? expandAction : collapseAction, setFocusAction()};
        case ResultsModel::Kind::warning:
            // A warning row offers the press action only when the model shows a grant button on
            // it.
            return rows()->showsGrant(row_) ? QStringList{pressAction(), setFocusAction()} : QStringList{setFocusAction()};
        case ResultsModel::Kind::noMatch: return {setFocusAction()};
        }
        return {};
    }

    QString localizedActionName(const QString& name) const override
    {
        if (name == expandAction)
            return L10n::text(QStringLiteral("Espandi"), QStringLiteral("Expand"));
        if (name == collapseAction)
            return L10n::text(QStringLiteral("Comprimi"), QStringLiteral("Collapse"));
        if (name == pressAction())
            return L10n::text(QStringLiteral("Concedi"), QStringLiteral("Grant"));
        // Other names fall back to Qt's own names for its standard actions.
        return QAccessibleActionInterface::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override { return localizedActionName(name); }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    void doAction(const QString& name) override
    {
        // Names the row does not offer right now are ignored, for example Expand on a header that
        // is already expanded.
        if (!isValid() || !actionNames().contains(name))
            return;
        const QModelIndex at = index();
        if (name == toggleAction())
            ResultsDelegate::tick(*view_->model(), at);
        else if (name == expandAction || name == collapseAction)
            view_->press(at, ResultsDelegate::Hit::fold);
        else if (name == pressAction())
            view_->press(at, ResultsDelegate::Hit::grant);
        else if (name == showMenuAction())
            view_->showMenu(at);
        else if (name == setFocusAction()) {
            // Makes the row current, then moves focus to the view so the row's focused state turns
            // true.
            view_->setCurrentIndex(at);
            view_->setFocus(Qt::OtherFocusReason);
        }
    }

    ResultsView* view() const { return view_; }
    QModelIndex index() const { return view_->model()->index(row_, 0); }

private:
    // Null when the view is gone or its model is not a ResultsModel, which makes isValid() false.
    ResultsModel* rows() const { return view_ ? qobject_cast<ResultsModel*>(view_->model()) : nullptr; }
    bool isHeader() const { return isValid() && rows()->kind(row_) == ResultsModel::Kind::header; }

    QPointer<ResultsView> view_;
    int row_;
    // 0 means no tick box has been registered yet.
    mutable QAccessible::Id tickBox_ = 0; // made when first asked for
};

// The tick box of a category's header: it ticks or clears the whole category.
class CategoryBoxAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The header row owns this interface and deletes it in its destructor, so header_ stays alive
    // for as long as this box does.
    explicit CategoryBoxAccessible(ResultsRowAccessible* header) : header_(header) {}

    // The box becomes invalid as soon as the row at the header's place is no longer a header.
    bool isValid() const override { return header_->isValid() && header_->childCount() == 1; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return header_->window(); }
    QAccessibleInterface* parent() const override { return header_; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QRect rect() const override { return header_->rect(); }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        const QModelIndex header = header_->index();
        switch (kind) {
        case QAccessible::Name: return Accessibility::readable(header.data(Qt::DisplayRole).toString());
        case QAccessible::Description:
            // The description is the header box's tooltip, chosen by whether the whole category is
            // ticked.
            return CategoryHeader::boxToolTip(header.data(Qt::CheckStateRole).toInt() == Qt::Checked);
        default: return {};
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        // Check and visibility states are copied from the header row, which reads them from the
        // model.
        const QAccessible::State header = header_->state();
        state.checkable = true;
        state.checked = header.checked;
        state.checkStateMixed = header.checkStateMixed;
        state.invisible = header.invisible;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {toggleAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override
    {
        // Ticks the category through the same delegate call as the header row's own toggle action.
        if (isValid() && name == toggleAction())
            ResultsDelegate::tick(*header_->view()->model(), header_->index());
    }

private:
    ResultsRowAccessible* header_;
};

QAccessibleInterface* ResultsRowAccessible::child(int index) const
{
    if (index != 0 || !isHeader())
        return nullptr;
    // Registered on first request, so Qt hands out a stable id and the same interface on every
    // later call.
    if (!tickBox_)
        tickBox_ = QAccessible::registerAccessibleInterface(
            new CategoryBoxAccessible(const_cast<ResultsRowAccessible*>(this)));
    return QAccessible::accessibleInterface(tickBox_);
}

QAccessibleInterface* resultsAccessible(const QString& className, QObject* object)
{
    // Only objects of class ResultsView get this interface; Qt asks other factories for everything
    // else.
    if (className == QLatin1String("ResultsView"))
        if (auto* view = qobject_cast<ResultsView*>(object))
            return new ResultsAccessible(view);
    return nullptr;
}

}

ResultsAccessible::ResultsAccessible(ResultsView* view) : ItemListAccessible(view) {}

void ResultsAccessible::install()
{
    // Qt installs a factory once; each application's end forgets them all.
    QAccessible::installFactory(resultsAccessible);
}

ResultsView* ResultsAccessible::view() const
{
    // The factory makes this interface only for a ResultsView, which makes the static cast hold.
    return static_cast<ResultsView*>(widget());
}

int ResultsAccessible::childCount() const
{
    // There are no rows while the view has no model.
    return view()->model() ? view()->model()->rowCount() : 0;
}

QAccessibleInterface* ResultsAccessible::makeItem(int index) const
{
    return new ResultsRowAccessible(view(), index);
}

QAccessibleInterface* ResultsAccessible::childAt(int x, int y) const
{
    // Qt gives the point in global coordinates, which are mapped into the viewport before the
    // lookup.
    const QModelIndex at = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return at.isValid() ? child(at.row()) : nullptr;
}

QAccessibleInterface* ResultsAccessible::focusChild() const
{
    const QModelIndex current = view()->currentIndex();
    // A row is reported as the focus child only while the view has focus.
    return current.isValid() && view()->hasFocus() ? child(current.row()) : nullptr;
}
