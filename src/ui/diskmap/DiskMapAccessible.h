#pragma once

#include "ui/kit/ItemListAccessible.h"

class DiskMapCanvas;

// What assistive tools read of the disk map: a list whose items are its
// tiles, each named by its entry (or how many the others are) and size,
// described by its path, with its rectangle on the screen; the current tile
// is the focused item while the map has the focus.
class DiskMapAccessible final : public ItemListAccessible {
public:
    explicit DiskMapAccessible(DiskMapCanvas* canvas);

    // Makes every disk map of this application answer with this interface.
    static void install();

    int childCount() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

protected:
    QAccessibleInterface* makeItem(int index) const override;

private:
    DiskMapCanvas* canvas() const;
};
