/*
 * Tests how L10n chooses Italian from a stored setting and the system's preferred languages, how
 * it words counts in either language, and how formatBytes scales and rounds sizes in decimal units
 * with locale-aware separators.
 */
#include "model/FormatBytes.h"
#include "model/L10n.h"

#include <gtest/gtest.h>

namespace {

TEST(L10n, DecisionTable)
{
    struct Case {
        QVariant stored;
        QStringList preferred;
        bool italian;
    };
    // A stored "it" or "en" wins over the system; any other value, whether "IT", a non-text or
    // nothing, leaves the choice to the first preferred language, where any regional Italian such
    // as it-CH counts as Italian.
    const QList<Case> cases{
        {"it", {"en-US"}, true},
        {"en", {"it-IT"}, false},
        {"system", {"it-IT", "en-US"}, true},
        {"system", {"en-GB", "it-IT"}, false},
        {"IT", {"en-US"}, false},       // exact, case-sensitive
        {"IT", {"it"}, true},           // falls back to the system
        {QVariant(), {}, false},        // nothing known: English
        {QVariant(), {"it-CH"}, true},  // any regional Italian
        {QVariant(true), {"it"}, true}, // not a text: the system decides
        {QVariant(QVariantList{"it"}), {"en"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(L10n::decide(c.stored, c.preferred), c.italian)
            << c.stored.toString().toStdString() << " / " << c.preferred.join(',').toStdString();
}

TEST(L10n, CountPhrases)
{
    L10n::setItalianForTesting(false);
    EXPECT_EQ(L10n::count(1, "elemento", "elementi", "item", "items"), "1 item");
    EXPECT_EQ(L10n::count(0, "elemento", "elementi", "item", "items"), "0 items");
    EXPECT_EQ(L10n::count(2, "elemento", "elementi", "item", "items"), "2 items");
    // Only exactly 1 takes the singular, so zero and negative counts take the plural.
    EXPECT_EQ(L10n::count(-1, "elemento", "elementi", "item", "items"), "-1 items");
    EXPECT_EQ(L10n::count(12345, "elemento", "elementi", "item", "items"), "12345 items");
    EXPECT_EQ(L10n::locale().name(), "en_US");
    L10n::setItalianForTesting(true);
    EXPECT_EQ(L10n::count(1, "elemento", "elementi", "item", "items"), "1 elemento");
    EXPECT_EQ(L10n::count(3, "elemento", "elementi", "item", "items"), "3 elementi");
}

TEST(FormatBytes, UnitsAndRounding)
{
    const QLocale en(QStringLiteral("en_US"));
    const QLocale it(QStringLiteral("it_IT"));
    struct Case {
        qint64 bytes;
        QString english;
    };
    // Sizes step by powers of 1000: below 1000 they show as bytes, and zero alone as "Zero KB". KB
    // rounds to whole units, MB to one decimal, and GB and above to two, so 999999 rounds up into
    // "1 MB".
    const QList<Case> cases{
        {0, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999499, "999 KB"},
        {999999, "1 MB"},
        {1000000, "1 MB"},
        {1250000, "1.3 MB"},
        {999960000, "1 GB"},
        {1234567890, "1.23 GB"},
        {5000000000, "5 GB"},
        {1250000000000, "1.25 TB"},
        {-512, "-512 bytes"},
        {-2500000, "-2.5 MB"},
        {std::numeric_limits<qint64>::min(), "-9.22 EB"},
        {std::numeric_limits<qint64>::max(), "9.22 EB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatBytes(c.bytes, en), c.english) << c.bytes;
    // The Italian locale writes a comma where English writes a decimal point.
    EXPECT_EQ(formatBytes(1234567890, it), "1,23 GB");
    EXPECT_EQ(formatBytes(1250000, it), "1,3 MB");
}

}
