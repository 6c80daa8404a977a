#pragma once

#include <QList>
#include <QString>
#include <optional>

// The order of the items inside each result group. It is not stored: every
// start sorts by size.
enum class SortOrder { size, name, date };

namespace SortOrderInfo {
// The filter bar lists the options in this order.
const QList<SortOrder>& allCases();
// The identity of a case in lists of options ("size", "name", "date").
QString rawValue(SortOrder order);
// None for any text that is not a raw value.
std::optional<SortOrder> fromRawValue(const QString& raw);
// The option's label in the active language.
QString label(SortOrder order);
}
