/*
 * Tests Scanner::makeItem, which turns a Candidate into a CleanItem by applying a size floor,
 * measuring and dating candidates whose size is not given, choosing an identity and escaping the
 * text it shows. It also tests Scanner::removeOverlaps, which drops any candidate whose path lies
 * inside the path of a kept one. Most cases build their candidates with located, so that only the
 * paths and the name differ between them.
 */
#include "fixtures/TestSupport.h"
#include "model/FS.h"
#include "model/NativePath.h"
#include "scan/Scanner.h"

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Detail, category and safety are fixed, because no test here depends on them.
Candidate located(const QStringList& urls, const QString& name = {})
{
    return Candidate(urls, name, QStringLiteral("detail"), Category::devCaches, Safety::regenerable);
}

}

TEST(ScannerItem, SizeFloorOfKnownSizes)
{
    struct Case {
        qint64 size;
        std::optional<qint64> minSize;
        bool kept;
    };
    // With no minSize the floor is 5,000,000: 4,999,999 is dropped and 5,000,000 kept. A minSize
    // replaces that floor: with 1, a size of 1 is kept and 0 dropped; with 1,000,000, 999,999 is
    // dropped.
    const Case cases[] = {
        {4999999, std::nullopt, false}, {5000000, std::nullopt, true}, {1, 1, true},
        {0, 1, false},                  {999999, 1000000, false},      {1000000, 1000000, true},
    };
    for (const Case& c : cases) {
        // The path does not exist; since knownSize is set, it is never read.
        Candidate candidate = located({QStringLiteral("/nowhere/at/all")}, QStringLiteral("x"));
        candidate.knownSize = c.size;
        candidate.minSize = c.minSize;
        const auto item = Scanner::makeItem(candidate);
        EXPECT_EQ(item.has_value(), c.kept) << c.size << " min " << c.minSize.value_or(-1);
        if (item) {
            EXPECT_EQ(item->size, c.size);
            EXPECT_TRUE(item->sizeKnown);
            EXPECT_FALSE(item->date.has_value()); // a known size is never measured, so never dated
        }
    }
}

TEST(ScannerItem, UnknownSizeIsAlwaysKept)
{
    Candidate candidate;
    candidate.id = QStringLiteral("docker:images");
    candidate.name = QStringLiteral("Images");
    // unknownSize outweighs both knownSize and minSize: the item is kept with size 0 and sizeKnown
    // false, and the probe's date and removal pass through unchanged.
    candidate.unknownSize = true;
    candidate.minSize = 1000000;
    candidate.knownSize = 123456789; // ignored: the size is not determinable
    candidate.removal = RemovalKind::Docker{DockerTarget{}};
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    candidate.date = when;

    const auto item = Scanner::makeItem(candidate);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->id, QStringLiteral("docker:images"));
    EXPECT_EQ(item->size, 0);
    EXPECT_FALSE(item->sizeKnown);
    EXPECT_EQ(item->date, when);
    EXPECT_EQ(item->removal, candidate.removal);
}

// A name or a detail made of what a tool printed or a file held (a simulator
// named with a newline, a model with a direction override) becomes an item
// that shows it escaped, in its name, its detail and what its removal runs,
// while the removal itself and the paths keep the real text.
TEST(ScannerItem, WhatAToolOrAFileNamedShowsEscaped)
{
    for (const DisguisedName& c : disguisedNames()) {
        // raw is the real name, decoded from its bytes; c.shown is the escaped form it must
        // display as.
        const QString raw = *NativePath::decode(c.bytes);
        const QString path = QStringLiteral("/nowhere/") + raw;
        Candidate candidate({path}, QStringLiteral("Simulator › ") + raw, QStringLiteral("Used by ") + raw + '.',
                            Category::developerTools, Safety::review);
        candidate.knownSize = 6'000'000;
        candidate.removal = RemovalKind::Command{QStringLiteral("/usr/bin/xcrun"), {QStringLiteral("delete"), raw}};
        const std::optional<CleanItem> item = Scanner::makeItem(candidate);
        ASSERT_TRUE(item) << c.what;
        EXPECT_EQ(item->name, QStringLiteral("Simulator › ") + c.shown) << c.what;
        EXPECT_EQ(item->detail, QStringLiteral("Used by ") + c.shown + '.') << c.what;
        // The preview shows the command by its last component, xcrun, followed by its arguments,
        // each escaped.
        EXPECT_EQ(item->removalPreview(), QStringLiteral("xcrun delete ") + c.shown) << c.what;
        EXPECT_EQ(item->urls, QStringList{path}) << c.what;
        // With no id set, the identity is the first path, unescaped.
        EXPECT_EQ(item->id, path) << c.what;
        EXPECT_EQ(item->removal, candidate.removal) << c.what;
        candidate.removal = RemovalKind::Ollama{raw + QStringLiteral(":latest"), QStringLiteral("/m")};
        // An Ollama removal previews as its models folder, " · ollama rm " and the model tag.
        EXPECT_EQ(Scanner::makeItem(candidate)->removalPreview(),
                  QString::fromUtf8("/m · ollama rm ") + c.shown + QStringLiteral(":latest"))
            << c.what;

        // A name taken from a path, as probes take it, is escaped once.
        candidate.name = FS::lastComponent(path);
        candidate.removal = RemovalKind::Files{};
        // A Files removal previews as its path, so the escape appears there as well, exactly once.
        EXPECT_EQ(Scanner::makeItem(candidate)->name, c.shown) << c.what;
        EXPECT_EQ(Scanner::makeItem(candidate)->removalPreview(), QStringLiteral("/nowhere/") + c.shown) << c.what;
    }
}

TEST(ScannerItem, IdentityFallsBackToFirstPath)
{
    // With neither paths nor id, a candidate is dropped even with a known size above the floor.
    Candidate anonymous;
    anonymous.knownSize = 10000000;
    EXPECT_FALSE(Scanner::makeItem(anonymous).has_value());

    Candidate byPath = located({QStringLiteral("/a/first"), QStringLiteral("/a/second")});
    byPath.knownSize = 10000000;
    byPath.contentsOnly = true;
    const auto item = Scanner::makeItem(byPath);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->id, QStringLiteral("/a/first"));
    EXPECT_EQ(item->urls, byPath.urls);
    EXPECT_TRUE(item->contentsOnly);
    EXPECT_EQ(item->category, Category::devCaches);

    // An explicit id replaces the first-path fallback.
    byPath.id = QStringLiteral("own-id");
    EXPECT_EQ(Scanner::makeItem(byPath)->id, QStringLiteral("own-id"));
}

TEST(ScannerItem, MeasuredCandidateIsDatedByItsNewestContent)
{
    ScratchDir dir;
    const QDateTime older = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    const QDateTime newer = QDateTime::fromSecsSinceEpoch(1650000000, Qt::UTC);
    // Each half holds 3,000,000 bytes, below the default 5,000,000 floor; measured together they
    // reach 6,000,000.
    writeFile(dir("one/a.bin"), 3000000, older);
    writeFile(dir("two/b.bin"), 3000000, newer);
    setMTime(dir("one"), older);
    setMTime(dir("two"), older);

    // Measured together: the two halves pass the floor only as one item.
    const auto item = Scanner::makeItem(located({dir("one"), dir("two")}));
    ASSERT_TRUE(item.has_value());
    EXPECT_GE(item->size, 6000000);
    // The date is the newest modification time among the contents, newer here, even though both
    // folders themselves carry older.
    EXPECT_EQ(item->date, newer);

    // A date the probe gave stays.
    Candidate dated = located({dir("one"), dir("two")});
    dated.date = older;
    EXPECT_EQ(Scanner::makeItem(dated)->date, older);

    // Contents dated at the epoch give no date.
    const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    // 6,000,000 bytes clear the floor, so the item is kept and only its date is missing.
    writeFile(dir("zero/c.bin"), 6000000, epoch);
    setMTime(dir("zero"), epoch);
    const auto undated = Scanner::makeItem(located({dir("zero")}));
    ASSERT_TRUE(undated.has_value());
    EXPECT_FALSE(undated->date.has_value());

    // Nothing readable measures 0 and misses the floor.
    EXPECT_FALSE(Scanner::makeItem(located({dir("missing")})).has_value());
}

TEST(ScannerOverlaps, ShallowerPathsWinWhateverTheOrder)
{
    // /h/a claims /h/a/b, both copies of it, and /h/a/b/c. /h/ab is only a string prefix match,
    // not a child, so it stays. The two kept rows are both at depth 2 and come out in list order.
    const QList<Candidate> input{
        located({QStringLiteral("/h/a/b/c")}, QStringLiteral("abc")),
        located({QStringLiteral("/h/a/b")}, QStringLiteral("ab")),
        located({QStringLiteral("/h/ab")}, QStringLiteral("ab-sibling")),
        located({QStringLiteral("/h/a")}, QStringLiteral("a")),
        located({QStringLiteral("/h/a/b")}, QStringLiteral("ab-again")),
    };
    EXPECT_EQ(names(Scanner::removeOverlaps(input)), (QStringList{QStringLiteral("ab-sibling"), QStringLiteral("a")}));
}

TEST(ScannerOverlaps, SamePathKeepsTheEarlierAndEqualDepthKeepsListOrder)
{
    // "/h/x/one/" and "/h/x/./one" name the same folder as "/h/x/one", so only the earliest of the
    // three stays.
    const QList<Candidate> input{
        located({QStringLiteral("/h/x/one")}, QStringLiteral("first")),
        located({QStringLiteral("/h/y/two")}, QStringLiteral("other")),
        located({QStringLiteral("/h/x/one/")}, QStringLiteral("second")), // the same folder, written differently
        located({QStringLiteral("/h/x/./one")}, QStringLiteral("third")),
    };
    EXPECT_EQ(names(Scanner::removeOverlaps(input)), (QStringList{QStringLiteral("first"), QStringLiteral("other")}));
}

TEST(ScannerOverlaps, ACandidateGoesWholeWhenAnyPathIsClaimed)
{
    // group goes because /h/cache/inner lies inside cache. Its /h/x was then never claimed, so
    // /h/x/inner stays.
    const QList<Candidate> input{
        located({QStringLiteral("/h/cache")}, QStringLiteral("cache")),
        located({QStringLiteral("/h/x"), QStringLiteral("/h/cache/inner")}, QStringLiteral("group")),
        located({QStringLiteral("/h/x/inner")}, QStringLiteral("free")), // /h/x was never claimed
    };
    EXPECT_EQ(names(Scanner::removeOverlaps(input)), (QStringList{QStringLiteral("cache"), QStringLiteral("free")}));
}

TEST(ScannerOverlaps, RootIsNeverAnAncestorAndToolItemsComeLast)
{
    // Candidates without paths are never dropped; they come after all path candidates, in their
    // input order.
    Candidate tool1;
    tool1.name = QStringLiteral("tool1");
    tool1.id = QStringLiteral("sim");
    Candidate tool2;
    tool2.name = QStringLiteral("tool2");
    const QList<Candidate> input{
        tool1,
        located({QStringLiteral("/deep/er/path")}, QStringLiteral("deep")),
        located({QStringLiteral("/")}, QStringLiteral("root")),
        tool2,
        located({QStringLiteral("/top")}, QStringLiteral("top")),
    };
    // "/" is kept but claims neither /top nor /deep/er/path, and path candidates come out
    // shallowest first.
    EXPECT_EQ(names(Scanner::removeOverlaps(input)),
              (QStringList{QStringLiteral("root"), QStringLiteral("top"), QStringLiteral("deep"), QStringLiteral("tool1"),
                           QStringLiteral("tool2")}));
}
