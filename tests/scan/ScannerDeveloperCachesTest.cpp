/*
 * Checks Scanner::scanDeveloperCaches against a FixtureHome: the fixed-path rows come out in the
 * scanner's own table order, whatever order their folders were made in, and after them come the
 * entries of ~/.cache, named and described in the language L10n is set to. Each test sets that
 * language itself before scanning, so its expected texts never depend on an earlier test.
 */
#include "fixtures/TestSupport.h"
#include "model/L10n.h"
#include "scan/Scanner.h"

#include <gtest/gtest.h>

using namespace TestSupport;

TEST(ScannerDeveloperCaches, FixedRowsInTableOrderThenDotCache)
{
    L10n::setItalianForTesting(false);
    FixtureHome home;
    // Made in another order than the table's; a fixed row that is a file still counts.
    writeFile(home(".ivy2/cache/x.jar"), 10);
    writeFile(home("Library/pnpm/store/v3/x"), 10);
    writeFile(home(".gradle/wrapper/dists/gradle-8/x.zip"), 10);
    writeFile(home(".pnpm-store/v3/x"), 10);
    writeFile(home(".konan"), 10);
    writeFile(home(".npm/other/x"), 10); // only _cacache and _npx are rows
    writeFile(home(".cache/gh/hosts"), 10);

    const QList<Candidate> found = Scanner::scanDeveloperCaches();
    const QString cacheName = QString::fromUtf8("~/.cache › GitHub CLI");
    // Six rows are expected in this order: Gradle, pnpm twice (~/.pnpm-store, then
    // ~/Library/pnpm/store), Kotlin/Native, Ivy/sbt and the ~/.cache entry last. The two pnpm rows
    // share their name and detail and differ only in their path.
    EXPECT_EQ(names(found),
              (QStringList{QString::fromUtf8("Gradle – downloaded versions"), QString::fromUtf8("pnpm – store"),
                           QString::fromUtf8("pnpm – store"), QStringLiteral("Kotlin/Native"),
                           QString::fromUtf8("Ivy/sbt – cache"), cacheName}));
    // Asserted before indexing, so an unexpected count stops the test rather than reading past the
    // list.
    ASSERT_EQ(found.size(), 6);
    // The row's path is the table's folder (.gradle/wrapper/dists), not the file written below it.
    EXPECT_EQ(found[0].urls, QStringList{home(".gradle/wrapper/dists")});
    EXPECT_EQ(found[0].detail, QStringLiteral("Gradle distributions used by the wrapper. Downloaded again when needed."));
    EXPECT_EQ(found[1].urls, QStringList{home(".pnpm-store")});
    EXPECT_EQ(found[2].urls, QStringList{home("Library/pnpm/store")});
    EXPECT_EQ(found[1].detail, found[2].detail);
    EXPECT_EQ(found[3].urls, QStringList{home(".konan")});
    for (const Candidate& c : found) {
        EXPECT_EQ(c.category, Category::devCaches);
        EXPECT_EQ(c.safety, Safety::regenerable);
        EXPECT_FALSE(c.contentsOnly);
        // Fixed rows carry no size floor, known size, id or date of their own.
        EXPECT_FALSE(c.minSize || c.knownSize || c.id || c.date);
    }
}

TEST(ScannerDeveloperCaches, ItalianTexts)
{
    L10n::setItalianForTesting(true);
    FixtureHome home;
    writeFile(home(".gradle/wrapper/dists/x"), 10);
    writeFile(home(".cargo/registry/x"), 10);
    writeFile(home(".cache/mytool/x"), 10);

    const QList<Candidate> found = Scanner::scanDeveloperCaches();
    // Three rows in table order, Gradle before Cargo, then the ~/.cache entry.
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0].name, QString::fromUtf8("Gradle – versioni scaricate"));
    EXPECT_EQ(found[0].detail, QStringLiteral("Distribuzioni di Gradle usate dal wrapper. Si riscarica quando serve."));
    EXPECT_EQ(found[1].name, QString::fromUtf8("Cargo – registry"));
    EXPECT_EQ(found[1].detail, QStringLiteral("Crate Rust scaricati."));
    EXPECT_EQ(found[2].name, QString::fromUtf8("~/.cache › mytool"));
    EXPECT_EQ(found[2].detail, QStringLiteral("Cache di uno strumento da riga di comando. Si ricrea quando serve."));
}

TEST(ScannerDeveloperCaches, DotCacheEntriesExceptModelStores)
{
    L10n::setItalianForTesting(false);
    FixtureHome home;
    // A file named gh is still offered, under the same "GitHub CLI" name a folder would get.
    writeFile(home(".cache/gh"), 10); // a file: no type test
    writeFile(home(".cache/mytool/x"), 10);
    writeFile(home(".cache/.hidden-tool/x"), 10);
    // torch is offered renamed as PyTorch, while huggingface and lm-studio are left out as model
    // stores; .DS_Store is not offered either.
    writeFile(home(".cache/torch/x"), 10);
    writeFile(home(".cache/huggingface/hub/x"), 10);
    writeFile(home(".cache/lm-studio/x"), 10);
    writeFile(home(".cache/.DS_Store"), 10);

    QStringList names = TestSupport::names(Scanner::scanDeveloperCaches());
    // Sorted, because this test checks which ~/.cache entries are offered, not their order.
    names.sort();
    const QString prefix = QString::fromUtf8("~/.cache › ");
    EXPECT_EQ(names, (QStringList{prefix + ".hidden-tool", prefix + "GitHub CLI", prefix + "PyTorch", prefix + "mytool"}));
    for (const Candidate& c : Scanner::scanDeveloperCaches())
        EXPECT_EQ(c.detail, QStringLiteral("Cache of a command-line tool. Rebuilt when needed."));
}

TEST(ScannerDeveloperCaches, NothingInAnEmptyHome)
{
    L10n::setItalianForTesting(false);
    FixtureHome home;
    EXPECT_TRUE(Scanner::scanDeveloperCaches().isEmpty());
}
