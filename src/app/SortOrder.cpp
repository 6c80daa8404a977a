/*
 * Maps each SortOrder to its stored text and its label. fromRawValue inverts rawValue by trying
 * each case of allCases, so a new case must join that list and both switches.
 */
#include "SortOrder.h"

#include "model/L10n.h"

namespace SortOrderInfo {

const QList<SortOrder>& allCases()
{
    static const QList<SortOrder> cases{SortOrder::size, SortOrder::name, SortOrder::date};
    return cases;
}

QString rawValue(SortOrder order)
{
    switch (order) {
    case SortOrder::size: return QStringLiteral("size");
    case SortOrder::name: return QStringLiteral("name");
    case SortOrder::date: return QStringLiteral("date");
    }
    // Reached only for a value outside the enum's three cases; the empty text then matches no case
    // in fromRawValue.
    return {};
}

std::optional<SortOrder> fromRawValue(const QString& raw)
{
    for (SortOrder order : allCases()) {
        if (rawValue(order) == raw)
            return order;
    }
    return std::nullopt;
}

QString label(SortOrder order)
{
    switch (order) {
    case SortOrder::size: return L10n::text(QStringLiteral("Dimensione"), QStringLiteral("Size"));
    case SortOrder::name: return L10n::text(QStringLiteral("Nome"), QStringLiteral("Name"));
    case SortOrder::date: return L10n::text(QStringLiteral("Data"), QStringLiteral("Date"));
    }
    return {};
}

}
