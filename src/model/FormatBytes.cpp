/*
 * Formats a byte count for display in decimal units that step by 1000. It picks the largest unit
 * the magnitude reaches and rounds to that unit's number of decimals, moving up a unit when
 * rounding reaches 1000. Trailing fractional zeros and grouping separators are then removed.
 */
#include "FormatBytes.h"

#include <cmath>

namespace {
// decimals is how many fraction digits the unit is rounded to: none for KB, one for MB, two above
// that.
struct Unit {
    const char* name;
    double scale;
    int decimals;
};
const Unit units[] = {
    {"KB", 1e3, 0}, {"MB", 1e6, 1}, {"GB", 1e9, 2}, {"TB", 1e12, 2}, {"PB", 1e15, 2}, {"EB", 1e18, 2},
};
}

QString formatBytes(qint64 bytes)
{
    return formatBytes(bytes, QLocale::system());
}

QString formatBytes(qint64 bytes, const QLocale& locale)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    const bool negative = bytes < 0;
    // The magnitude as a double: exact enough for display and safe for INT64_MIN.
    const double magnitude = std::fabs(static_cast<double>(bytes));
    const QString sign = negative ? QStringLiteral("-") : QString();
    // Below 1000 the exact count is written, with the singular "byte" only for 1 and -1.
    if (magnitude < 1000) {
        const qint64 whole = static_cast<qint64>(magnitude);
        return sign + QString::number(whole) + (whole == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }
    constexpr int unitCount = int(sizeof(units) / sizeof(units[0]));
    int index = 0;
    // Picks the largest unit whose scale the magnitude reaches: 1,234,567 bytes lands on MB.
    while (index + 1 < unitCount && magnitude >= units[index + 1].scale)
        ++index;
    double value = magnitude / units[index].scale;
    double factor = std::pow(10.0, units[index].decimals);
    // Continuing the example, 1.234567 MB rounded to one decimal is 1.2 MB.
    double rounded = std::round(value * factor) / factor;
    // 999,999 bytes rounds to 1000 KB: say 1 MB instead.
    if (rounded >= 1000 && index + 1 < unitCount) {
        ++index;
        value = magnitude / units[index].scale;
        factor = std::pow(10.0, units[index].decimals);
        rounded = std::round(value * factor) / factor;
    }
    QString number = locale.toString(rounded, 'f', units[index].decimals);
    // Trailing fraction zeros are chopped, so 1.50 GB shows as 1.5 GB and 2.00 GB as 2 GB. KB has
    // no fraction, so a value like 10 KB keeps its zero.
    if (units[index].decimals > 0) {
        const QString point = locale.decimalPoint();
        if (number.contains(point)) {
            while (number.endsWith('0'))
                number.chop(1);
            if (number.endsWith(point))
                number.chop(point.size());
        }
    }
    // Byte counts carry no grouping separators.
    number.remove(locale.groupSeparator());
    return sign + number + ' ' + QString::fromLatin1(units[index].name);
}
