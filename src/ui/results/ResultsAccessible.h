#pragma once

#include "ui/kit/ItemListAccessible.h"

class ResultsView;

// What assistive tools read of the results list: a list whose items are its
// rows, each named as it shows (an item by its name, size and safety, a
// category by its title and totals, a warning by its text) and described by
// what it holds. An item is a check box, ticked or not; a category's header
// says whether it is folded and how much of it is ticked, and holds its tick
// box (ticked, not, or partly). Qt's own rows of a list cannot say they fold,
// and Qt leaves out that a row can be ticked on this platform, so a row that
// can be ticked reads as a check box. The current row is the focused one
// while the list has the focus, and only then.
class ResultsAccessible final : public ItemListAccessible {
public:
    explicit ResultsAccessible(ResultsView* view);

    // Makes every results list of this application answer with this interface.
    static void install();

    int childCount() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

protected:
    QAccessibleInterface* makeItem(int index) const override;

private:
    ResultsView* view() const;
};
