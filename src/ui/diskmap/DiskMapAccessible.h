#pragma once

#include <QAccessibleWidget>
#include <QHash>

class DiskMapCanvas;

// What assistive tools read of the disk map: a list whose items are its
// tiles, each named by its entry (or how many the others are) and size,
// described by its path, with its rectangle on the screen; the current tile
// is the focused item while the map has the focus.
class DiskMapAccessible final : public QAccessibleWidget {
public:
    explicit DiskMapAccessible(DiskMapCanvas* canvas);
    ~DiskMapAccessible() override;

    // Makes every disk map answer with this interface; once per process.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    DiskMapCanvas* canvas() const;

    // The tiles' interfaces, by index, made when first asked for.
    mutable QHash<int, QAccessible::Id> children_;
};
