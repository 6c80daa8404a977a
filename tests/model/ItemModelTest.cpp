/*
 * Checks the model's value types: category and Docker target tables, the removal preview text,
 * `CleanItem` equality and hashing, group totals, delete summary identifiers and disk figures.
 * `L10n::setItalianForTesting` switches the language for the whole process and stays set after a
 * test ends. So each test that compares text sets the language it expects first.
 */
#include "model/CleanItem.h"
#include "model/DeleteSummary.h"
#include "model/DiskInfo.h"
#include "model/DockerTarget.h"
#include "model/ItemGroup.h"
#include "model/L10n.h"
#include "fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Builds an app-caches item of known size 10 whose id is the first URL, or "x" when the list is
// empty. The id must be read before `urls` is moved from.
CleanItem filesItem(QStringList urls)
{
    CleanItem item(Category::appCaches);
    item.id = urls.value(0, QStringLiteral("x"));
    item.urls = std::move(urls);
    item.name = QStringLiteral("n");
    item.sizeKnown = true;
    item.size = 10;
    return item;
}

TEST(Category, RawValuesAndTexts)
{
    L10n::setItalianForTesting(false);
    // There are 16 categories with raw values 0 to 15, so 16 and -1 give no category.
    EXPECT_FALSE(CategoryInfo::fromRaw(16));
    EXPECT_FALSE(CategoryInfo::fromRaw(-1));
    ASSERT_EQ(CategoryInfo::fromRaw(12), Category::docker);
    EXPECT_EQ(CategoryInfo::title(Category::docker), "Docker");
    EXPECT_EQ(CategoryInfo::allCases().size(), 16);
    // `allCases()` lists the categories in raw-value order: the case at index n has raw value n.
    for (int raw = 0; raw < 16; ++raw)
        EXPECT_EQ(CategoryInfo::raw(CategoryInfo::allCases().at(raw)), raw);
    EXPECT_EQ(CategoryInfo::title(Category::largeFiles), "Large files");
    EXPECT_EQ(CategoryInfo::symbol(Category::aiModels), "brain");
    L10n::setItalianForTesting(true);
    EXPECT_EQ(CategoryInfo::title(Category::docker), "Docker");
    EXPECT_EQ(CategoryInfo::title(Category::trash), "Cestino");
    EXPECT_EQ(SafetyInfo::label(Safety::discarded), QString::fromUtf8("Già cestinato"));
}

TEST(DockerTarget, CommandsInOrder)
{
    EXPECT_FALSE(DockerTargetInfo::fromRaw(4));
    EXPECT_EQ(DockerTargetInfo::fromRaw(3), DockerTarget::buildCache);
    const auto volumes = DockerTargetInfo::commands(DockerTarget::volumes);
    ASSERT_EQ(volumes.size(), 2);
    // A volumes target runs two commands, "-af" before "-f". The preview in the next test shows
    // only the first one.
    EXPECT_EQ(volumes[0], (QStringList{"volume", "prune", "-af"}));
    EXPECT_EQ(volumes[1], (QStringList{"volume", "prune", "-f"}));
    for (DockerTarget target : DockerTargetInfo::allCases())
        EXPECT_FALSE(DockerTargetInfo::commands(target).isEmpty());
}

TEST(CleanItem, RemovalPreviews)
{
    TestSupport::FixtureHome home;
    struct Case {
        Removal removal;
        QStringList urls;
        bool italian;
        QString expected;
    };
    const QString h = home.path();
    // The expected previews follow these rules. No URLs give an empty text, and the home folder is
    // shortened to "~". Three paths show the first and "and 2 more", with the word order changed
    // in Italian. A path outside home is unchanged. Ollama joins the models folder and the rm
    // command with a middle dot. A plain command shows the executable's file name and its
    // arguments.
    const QList<Case> cases{
        {RemovalKind::Files{}, {}, false, ""},
        {RemovalKind::Files{}, {h + "/Library/Caches/x"}, false, "~/Library/Caches/x"},
        {RemovalKind::Files{}, {h + "/a", h + "/b", h + "/c"}, false, "~/a and 2 more"},
        {RemovalKind::Files{}, {h + "/a", h + "/b", h + "/c"}, true, "~/a e altre 2"},
        {RemovalKind::Files{}, {"/opt/x"}, false, "/opt/x"},
        {RemovalKind::Docker{DockerTarget::containers}, {}, false, "docker container prune -f"},
        {RemovalKind::Docker{DockerTarget::volumes}, {}, false, "docker volume prune -af"},
        {RemovalKind::Ollama{"llama3:8b", h + "/.ollama/models"}, {}, false,
         QString::fromUtf8("~/.ollama/models · ollama rm llama3:8b")},
        {RemovalKind::Command{"/usr/bin/tmutil", {"deletelocalsnapshots", "/"}}, {}, false,
         "tmutil deletelocalsnapshots /"},
    };
    for (const Case& c : cases) {
        L10n::setItalianForTesting(c.italian);
        CleanItem item = filesItem(c.urls);
        item.removal = c.removal;
        EXPECT_EQ(item.removalPreview(), c.expected);
        // Every removal kind other than plain files counts as using a tool.
        EXPECT_EQ(item.usesTool(), !std::holds_alternative<RemovalKind::Files>(c.removal));
    }
}

TEST(CleanItem, SizeTextEqualityAndHash)
{
    L10n::setItalianForTesting(false);
    CleanItem a = filesItem({"/x"});
    a.sizeKnown = false;
    a.size = 123456;
    // An unknown size shows a dash whatever `size` holds.
    EXPECT_EQ(a.sizeText(), QString::fromUtf8("—"));

    CleanItem b = filesItem({"/x"});
    CleanItem c = b;
    c.date = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
    // The date takes part in both equality and the hash, so items differing only by date compare
    // and hash apart.
    EXPECT_NE(b, c);
    EXPECT_NE(qHash(b), qHash(c));

    CleanItem d = b;
    d.size = 11;
    EXPECT_EQ(d.id, b.id);
    // Same id but a different size still compares unequal: equality looks at more than the id.
    EXPECT_NE(d, b);

    CleanItem e = b;
    e.removal = RemovalKind::Ollama{"m:1", "/r"};
    CleanItem f = b;
    f.removal = RemovalKind::Ollama{"m:1", "/s"};
    // The Ollama payload's folder counts too, and a copy hashes the same as its source.
    EXPECT_NE(e, f);
    EXPECT_NE(qHash(e), qHash(f));
    EXPECT_EQ(qHash(e), qHash(CleanItem(e)));
}

TEST(ItemGroup, TotalSize)
{
    CleanItem a = filesItem({"/a"});
    a.size = 5;
    CleanItem b = filesItem({"/b"});
    b.size = 0;
    b.sizeKnown = false;
    CleanItem c = filesItem({"/c"});
    c.size = 7;
    const ItemGroup group{Category::logs, {a, b, c}};
    // 5 + 0 + 7 gives 12. The unknown-size item adds its stored 0.
    EXPECT_EQ(group.totalSize(), 12);
    EXPECT_EQ(group.id(), 10);
}

TEST(DeleteSummary, FreshIdentifierEachTime)
{
    // Identical arguments still give two distinct ids, and a negative freed figure is kept as
    // given.
    const DeleteSummary one(1, 2, Disposal::toTrash, {}, -5, false);
    const DeleteSummary two(1, 2, Disposal::toTrash, {}, -5, false);
    EXPECT_NE(one.id, two.id);
    EXPECT_EQ(one.measuredFreed, -5);
}

TEST(DiskInfo, UsedNeverNegativeAndCurrentReads)
{
    // Used space is total minus available, floored at zero: 100 − 150 gives 0, and 100 − 40 gives
    // 60.
    EXPECT_EQ((DiskInfo{"d", 100, 150}).used(), 0);
    EXPECT_EQ((DiskInfo{"d", 100, 40}).used(), 60);
    L10n::setItalianForTesting(false);
    // Reads the real disk, so only loose bounds can be checked.
    const DiskInfo current = DiskInfo::current();
    EXPECT_FALSE(current.name.isEmpty());
    EXPECT_GT(current.total, 0);
    EXPECT_LE(current.available, current.total);
}

}
