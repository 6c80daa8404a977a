/*
 * Exposes a `DiskMapCanvas` to assistive technology. A factory installed with Qt recognises the
 * canvas and returns a `DiskMapAccessible`, an `ItemListAccessible` with one child per tile.
 * Children are made by `makeItem` as tile interfaces that keep only the canvas and an index, and
 * read the canvas's current tiles on every query. Hit-testing and focus go through the canvas's
 * `tileAt` and `current`.
 */
#include "DiskMapAccessible.h"

#include "DiskMapCanvas.h"
#include "model/FS.h"
#include "model/FormatBytes.h"

#include <QPointer>
#include <QWidget>

namespace {

// One tile: it reads the canvas each time it is asked, so a tile index
// stands for whatever tile the map now shows there.
class DiskMapTileAccessible final : public QAccessibleInterface {
public:
    DiskMapTileAccessible(DiskMapCanvas* canvas, int index) : canvas_(canvas), index_(index) {}

    // A tile is valid while the canvas still exists (the `QPointer` becomes null when it is
    // destroyed) and its index is below the current tile count.
    bool isValid() const override { return canvas_ && index_ < canvas_->tiles().size(); }
    // A tile has no `QObject` of its own.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return canvas_ ? canvas_->window()->windowHandle() : nullptr; }
    // The parent is whatever interface Qt gives for the canvas, which is the list built by the
    // factory below.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(canvas_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        const DiskMapCanvas::Tile& tile = canvas_->tiles().at(index_);
        switch (kind) {
        // The name is the title, a comma and the formatted size.
        case QAccessible::Name: return tile.title + QStringLiteral(", ") + formatBytes(tile.size);
        case QAccessible::Description:
            // The description is the entry's display path, or empty when the canvas has no entry
            // for the tile.
            if (const DiskMapModel::Node* node = canvas_->entryOf(index_))
                return FS::displayPath(node->url);
            return {};
        default: return {};
        }
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // `toAlignedRect` rounds the tile's floating rect outward to whole pixels, and the result
        // is moved from canvas to screen coordinates.
        const QRect area = canvas_->tiles().at(index_).rect.toAlignedRect();
        return area.translated(canvas_->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        // Only the current tile is selected, and it is focused only while the canvas has focus. A
        // tile with an empty inner rect is marked invisible.
        const bool current = canvas_->current() == index_;
        state.focusable = true;
        state.selectable = true;
        state.selected = current;
        state.focused = current && canvas_->hasFocus();
        state.invisible = canvas_->tiles().at(index_).inner.isEmpty();
        return state;
    }

private:
    QPointer<DiskMapCanvas> canvas_;
    int index_;
};

QAccessibleInterface* diskMapAccessible(const QString& className, QObject* object)
{
    // The class name is matched first and `qobject_cast` confirms the type. Any other object gets
    // `nullptr`, so Qt can ask its other factories.
    if (className == QLatin1String("DiskMapCanvas"))
        if (auto* canvas = qobject_cast<DiskMapCanvas*>(object))
            return new DiskMapAccessible(canvas);
    return nullptr;
}

}

DiskMapAccessible::DiskMapAccessible(DiskMapCanvas* canvas) : ItemListAccessible(canvas) {}

void DiskMapAccessible::install()
{
    // Qt installs a factory once; each application's end forgets them all.
    QAccessible::installFactory(diskMapAccessible);
}

DiskMapCanvas* DiskMapAccessible::canvas() const
{
    // The constructor only ever receives a `DiskMapCanvas`, so the widget can be cast back.
    return static_cast<DiskMapCanvas*>(widget());
}

int DiskMapAccessible::childCount() const
{
    return int(canvas()->tiles().size());
}

QAccessibleInterface* DiskMapAccessible::makeItem(int index) const
{
    return new DiskMapTileAccessible(canvas(), index);
}

QAccessibleInterface* DiskMapAccessible::childAt(int x, int y) const
{
    // Screen coordinates are mapped into the canvas before asking which tile lies there; a point
    // on no tile gives no child.
    const std::optional<qsizetype> tile = canvas()->tileAt(canvas()->mapFromGlobal(QPointF(x, y)));
    return tile ? child(int(*tile)) : nullptr;
}

QAccessibleInterface* DiskMapAccessible::focusChild() const
{
    const std::optional<qsizetype>& current = canvas()->current();
    // A child is reported only when a tile is current and the canvas has focus.
    return current && canvas()->hasFocus() ? child(int(*current)) : nullptr;
}
