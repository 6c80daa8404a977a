#pragma once

#include "model/CleanItem.h"
#include "model/DeleteSummary.h"
#include "model/Disposal.h"

#include <QList>
#include <QString>
#include <optional>

// The texts of the two alerts around a cleanup: the confirmation before it
// and the summary after it. Pure functions of the model's values, so they can
// be checked without a window.
namespace Alerts {

// "Move 3 items to the Trash?" or "Permanently delete 3 items?"; count is the
// number of selected ids.
QString deleteConfirmationTitle(qsizetype count, Disposal disposal);

// The total, the six largest items by name and size (then how many more), and
// the notes on items to review, on tool commands and on what cannot be undone
// (emptying the Trash, also where the rest goes to the Trash).
// Each name keeps to a direction run of its own in a line that runs left to
// right. selected: the selected items in the order of the results.
QString deleteConfirmationMessage(const QList<CleanItem>& selected, qint64 selectedBytes, Disposal disposal);

// The destructive button: "Move to Trash" or "Delete".
QString deleteConfirmationButton(Disposal disposal);
QString cancelButton();

// Empty without a summary (no alert is shown then).
QString summaryTitle(const std::optional<DeleteSummary>& summary);

// What was done, the free space now (available, as refreshed by the cleanup),
// what emptying the Trash freed where the rest went to the Trash, the notes
// on the Trash and on Docker's virtual disk, and up to eight errors,
// each shown escaped, what failed and why in direction runs of their own.
QString summaryMessage(const std::optional<DeleteSummary>& summary, qint64 available);

}
