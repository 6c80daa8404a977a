#pragma once

#include "model/Category.h"

#include <QModelIndex>
#include <QObject>
#include <optional>

// What a point of a row of the results list can be over, the parts of an
// item row that are no control, and what the view showing the rows tells
// them. The delegate and every kind of row speak of these; the delegate
// gives them its own names for the rest of the list.
struct RowControls {
    Q_GADGET
public:
    enum class Hit { none, row, checkBox, reveal, ignore, categoryBox, fold, grant };
    Q_ENUM(Hit)
    // The parts of an item row that are not controls: a click on them ticks the row.
    enum class Part { icon, name, detail, preview, badge, size, space };

    // What the view that shows the rows tells the delegate, which keeps no
    // state of its own: the control under the pointer, the one held down,
    // and the angle of a chevron while its category folds. The view passes
    // itself as the style option's widget; it shows the keyboard's focus
    // ring by setting QStyle::State_KeyboardFocusChange in the options.
    class ViewState {
    public:
        // Hit::none for a row the pointer is not over, or not pressing.
        virtual Hit hoveredControl(const QModelIndex& index) const = 0;
        virtual Hit pressedControl(const QModelIndex& index) const = 0;
        // Degrees from pointing down (-90 points right); none when not folding.
        virtual std::optional<double> foldTurn(Category category) const = 0;

    protected:
        ~ViewState() = default;
    };
};
