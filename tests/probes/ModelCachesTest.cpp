#include "fixtures/TestSupport.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "probes/ModelCaches.h"

#include <QDir>

#include <gtest/gtest.h>
#include <pwd.h>

using namespace TestSupport;

namespace {

const char* const unknownUser = "~no-such-user-of-pulvo";

QString homeOfRoot()
{
    const passwd* entry = ::getpwnam("root");
    return entry ? QString::fromLocal8Bit(entry->pw_dir) : QString();
}

void clearEnvironment()
{
    for (const char* name : {"HF_HOME", "HF_HUB_CACHE", "HUGGINGFACE_HUB_CACHE"})
        qunsetenv(name);
}

}

TEST(ModelCachesLocations, EnvironmentDecidesHomeAndHubCache)
{
    FixtureHome home;
    struct Case {
        const char* hfHome;
        const char* hubCache;
        const char* legacyHubCache;
        QString expectedHome;
        QString expectedHub;
    };
    const QList<Case> cases{
        {nullptr, nullptr, nullptr, home(".cache/huggingface"), home(".cache/huggingface/hub")},
        {"~/hf", nullptr, nullptr, home("hf"), home("hf/hub")},
        {"", "", "/srv/legacy", home(".cache/huggingface"), "/srv/legacy"},
        {"/srv/hf/", "~/hub", "/srv/legacy", "/srv/hf", home("hub")},
        // "~name" is that user's home folder; a name that is no user makes the value count as unset.
        {"~root/hf", nullptr, nullptr, homeOfRoot() + "/hf", homeOfRoot() + "/hf/hub"},
        {"~no-such-user-of-pulvo/hf", "~no-such-user-of-pulvo", "~root", home(".cache/huggingface"), homeOfRoot()},
    };
    for (const Case& c : cases) {
        clearEnvironment();
        if (c.hfHome)
            qputenv("HF_HOME", c.hfHome);
        if (c.hubCache)
            qputenv("HF_HUB_CACHE", c.hubCache);
        if (c.legacyHubCache)
            qputenv("HUGGINGFACE_HUB_CACHE", c.legacyHubCache);
        EXPECT_EQ(ModelCaches::hfHome(), c.expectedHome) << c.expectedHome.toStdString();
        EXPECT_EQ(ModelCaches::hubCache(), c.expectedHub) << c.expectedHub.toStdString();
    }
    clearEnvironment();
}

TEST(ModelCachesScan, HubRepositoriesWithLockFoldersAndExtraFolders)
{
    L10n::setItalianForTesting(false);
    ScratchDir dir;
    const QString hf = dir("hf");
    const QString hub = dir("hf/hub");
    const QDateTime updated = daysAgo(10);
    writeFile(hub + "/models--org--my--model/blobs/a", 200000, updated);
    setMTime(hub + "/models--org--my--model/blobs", updated);
    setMTime(hub + "/models--org--my--model", updated);
    writeFile(hub + "/.locks/models--org--my--model/a.lock", 300000);
    writeFile(hub + "/datasets--squad--plain/data", 10000);
    makeDir(hub + "/spaces--demo--app");
    makeDir(hub + "/other--thing");      // no known prefix
    writeFile(hub + "/models--file", 10); // a file, not a repository
    makeDir(hub + "/.models--hidden");
    makeDir(hf + "/xet");
    makeDir(hf + "/datasets");

    const QList<Candidate> items = ModelCaches::scan(hub, hf, {});
    QStringList repositories = names(items).mid(0, 3);
    repositories.sort();
    EXPECT_EQ(repositories, (QStringList{"Hugging Face \u203A demo/app", "Hugging Face \u203A org/my/model",
                                         "Hugging Face \u203A squad/plain"}));
    // The two extra folders come last, in this order.
    EXPECT_EQ(names(items).mid(3),
              (QStringList{"Hugging Face \u2013 Xet cache", "Hugging Face \u2013 processed datasets"}));

    const Candidate* model = named(items, "Hugging Face \u203A org/my/model");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->urls, (QStringList{hub + "/models--org--my--model", hub + "/.locks/models--org--my--model"}));
    // The lock folder is removed along, but its size is not the repository's.
    EXPECT_EQ(model->knownSize, FS::size(hub + "/models--org--my--model"));
    EXPECT_EQ(model->date, QDateTime::fromSecsSinceEpoch(updated.toSecsSinceEpoch(), Qt::UTC));
    EXPECT_EQ(model->detail, "Hugging Face model (transformers, diffusers, hf download). Downloaded again on next "
                             "use. Updated on "
                                 + Names::mediumDate(updated) + ".");
    EXPECT_EQ(model->category, Category::aiModels);
    EXPECT_EQ(model->safety, Safety::review);
    EXPECT_FALSE(model->minSize.has_value());
    EXPECT_EQ(named(items, "Hugging Face \u203A squad/plain")->urls, QStringList{hub + "/datasets--squad--plain"});
    EXPECT_TRUE(named(items, "Hugging Face \u203A demo/app")->detail.startsWith("Hugging Face space ("));

    const Candidate* xet = named(items, "Hugging Face \u2013 Xet cache");
    EXPECT_EQ(xet->urls, QStringList{hf + "/xet"});
    EXPECT_EQ(xet->safety, Safety::regenerable);
    EXPECT_FALSE(xet->knownSize.has_value());
    const Candidate* datasets = named(items, "Hugging Face \u2013 processed datasets");
    EXPECT_EQ(datasets->safety, Safety::review);
    EXPECT_FALSE(datasets->knownSize.has_value());
}

TEST(ModelCachesScan, ItalianLabelLeadsTheDetail)
{
    L10n::setItalianForTesting(true);
    ScratchDir dir;
    makeDir(dir("hub/datasets--a--b"));
    const QList<Candidate> items = ModelCaches::scan(dir("hub"), dir("hf"), {});
    ASSERT_EQ(items.size(), 1);
    EXPECT_TRUE(items[0].detail.startsWith("Dataset di Hugging Face (transformers, diffusers, hf download). Si "
                                           "riscarica al prossimo uso. Aggiornato il "));
}

TEST(ModelCachesScan, MissingFoldersGiveNothing)
{
    ScratchDir dir;
    writeFile(dir("hf/xet"), 10); // a file, not a folder
    EXPECT_TRUE(ModelCaches::scan(dir("nowhere"), dir("hf"), {dir("none")}).isEmpty());
}

TEST(ModelCachesScan, SameModelInBothStoresGetsCrossNotes)
{
    L10n::setItalianForTesting(false);
    ScratchDir dir;
    writeFile(dir("hub/models--Org--Model/snapshots/x/weights"), 100000);
    makeDir(dir("hub/models--other--one"));
    writeFile(dir("lm/org/model/model.gguf"), 400000);
    writeFile(dir("lm/org/elsewhere/model.gguf"), 1000);
    writeFile(dir("lm/lonely/readme.txt"), 10); // a publisher with files only
    writeFile(dir("lm2/pub/m/x.gguf"), 1000);

    const QList<Candidate> items = ModelCaches::scan(dir("hub"), dir("hf"), {dir("lm"), dir("lm2")});
    ASSERT_EQ(items.size(), 5);
    const Candidate* hf = named(items, "Hugging Face \u203A Org/Model");
    const Candidate* lm = named(items, "LM Studio \u203A org/model");
    ASSERT_NE(hf, nullptr);
    ASSERT_NE(lm, nullptr);
    EXPECT_TRUE(hf->detail.endsWith(". The same model is also in LM Studio."));
    EXPECT_TRUE(lm->detail.endsWith(". The same model is also in the Hugging Face cache."));
    EXPECT_FALSE(named(items, "Hugging Face \u203A other/one")->detail.contains("LM Studio."));
    EXPECT_FALSE(named(items, "LM Studio \u203A org/elsewhere")->detail.contains("Hugging Face cache"));
    EXPECT_EQ(lm->urls, QStringList{dir("lm/org/model")});
    EXPECT_EQ(lm->knownSize, FS::size(dir("lm/org/model")));
    EXPECT_TRUE(lm->detail.startsWith("LM Studio model: download it again from Discover. Eject it in LM Studio "
                                      "before deleting it. Downloaded on "));
    // Hugging Face items first, then LM Studio items root by root.
    EXPECT_TRUE(items[0].name.startsWith("Hugging Face"));
    EXPECT_TRUE(items[1].name.startsWith("Hugging Face"));
    EXPECT_EQ(items[4].name, "LM Studio \u203A pub/m");
}

TEST(ModelCachesRoots, SettingsFoldersAreKeptOnceAndNeverTheHomeFolder)
{
    FixtureHome home;
    makeDir(home(".lmstudio/models"));
    makeSymlink(home("linked-models"), home(".lmstudio/models"));
    makeDir(home("big-disk/models"));
    // Both settings name folders: the same one through a link, and one of its own.
    writeText(home(".lmstudio/settings.json"), R"({"downloadsFolder": "~/linked-models"})");
    writeText(home(".cache/lm-studio/settings.json"), R"({"downloadsFolder": ")" + home("big-disk/models").toUtf8()
                                                          + R"(", "other": 1})");
    EXPECT_EQ(ModelCaches::lmStudioRoots(), (QStringList{home(".lmstudio/models"), home("big-disk/models")}));

    // The kept folder is the one formed, not the resolved one.
    removeTree(home(".lmstudio/models"));
    makeDir(home("real"));
    makeSymlink(home(".lmstudio/models"), home("real"));
    EXPECT_EQ(ModelCaches::lmStudioRoots().first(), home(".lmstudio/models"));

    // A settings value naming the home folder or a folder above it would offer the user's own folders.
    const QList<QByteArray> values{"~", "~/", home.path().toUtf8(), FS::parent(home.path()).toUtf8(), "/"};
    for (const QByteArray& value : values) {
        writeText(home(".lmstudio/settings.json"), R"({"downloadsFolder": ")" + value + R"("})");
        writeText(home(".cache/lm-studio/settings.json"), "{}");
        EXPECT_EQ(ModelCaches::lmStudioRoots(), QStringList{home(".lmstudio/models")}) << value.toStdString();
    }
}

TEST(ModelCachesRoots, UnusableSettingsAddNothing)
{
    FixtureHome home;
    makeDir(home("elsewhere"));
    for (const QByteArray& settings :
         {QByteArray("not json"), QByteArray(R"(["~/elsewhere"])"), QByteArray(R"({"downloadsFolder": 3})"),
          QByteArray(R"({"downloadsFolder": ""})"), QByteArray(R"({"downloadsFolder": "~/missing"})")}) {
        writeText(home(".lmstudio/settings.json"), settings);
        EXPECT_TRUE(ModelCaches::lmStudioRoots().isEmpty()) << settings.toStdString();
    }
    writeText(home(".lmstudio/settings.json"), R"({"downloadsFolder": "~/elsewhere"})");
    EXPECT_EQ(ModelCaches::lmStudioRoots(), QStringList{home("elsewhere")});

    // The folder of an unknown user is not looked for in the working folder.
    makeDir(home(QString::fromLatin1(unknownUser) + "/models"));
    ASSERT_TRUE(QDir::setCurrent(home.path()));
    writeText(home(".lmstudio/settings.json"),
              R"({"downloadsFolder": ")" + QByteArray(unknownUser) + R"(/models"})");
    EXPECT_TRUE(ModelCaches::lmStudioRoots().isEmpty());
}

// A FIFO as LM Studio's settings once hung the scan for good; a link to
// /dev/zero or a sparse file grew memory until it ended. Each adds nothing, as
// does a document nested past the JSON parser's 1024 levels.
TEST(ModelCachesRoots, SettingsThatAreNotWhatTheySeemAddNothing)
{
    for (const SpoiledFile& spoiled : spoiledFiles(ReadAs::json)) {
        SCOPED_TRACE(spoiled.what);
        FixtureHome home;
        makeDir(home(".lmstudio/models"));
        makeDir(home(".cache/lm-studio"));
        spoiled.make(home(".lmstudio/settings.json"));
        spoiled.make(home(".cache/lm-studio/settings.json"));
        EXPECT_EQ(ModelCaches::lmStudioRoots(), QStringList{home(".lmstudio/models")});
    }
}

// A publisher folder linking to / once gave "LM Studio › pub/usr" and every
// other system folder as a model. Below a root, and in the hub cache, a link
// that leads out is passed over; a root reached through a link is read.
TEST(ModelCachesScan, LinksOutOfTheStoresArePassedOver)
{
    L10n::setItalianForTesting(false);
    ScratchDir dir;
    writeFile(dir("elsewhere/model/model.gguf"), 1000);
    makeDir(dir("elsewhere/models--org--stray"));
    writeFile(dir("lm/org/model/model.gguf"), 1000);
    makeSymlink(dir("lm/pub"), "/");
    makeSymlink(dir("lm/org/stray"), dir("elsewhere/model"));
    makeSymlink(dir("lm/org/same"), dir("lm/org/model")); // stays inside
    makeDir(dir("hub/models--org--model"));
    makeSymlink(dir("hub/models--org--stray"), dir("elsewhere/models--org--stray"));
    makeSymlink(dir("linked-lm"), dir("lm"));

    EXPECT_EQ(sortedNames(ModelCaches::scan(dir("hub"), dir("hf"), {dir("lm")})),
              (QStringList{"Hugging Face \u203A org/model", "LM Studio \u203A org/model", "LM Studio \u203A org/same"}));
    const QList<Candidate> throughLink = ModelCaches::scan(dir("no-hub"), dir("hf"), {dir("linked-lm")});
    EXPECT_EQ(sortedNames(throughLink), (QStringList{"LM Studio \u203A org/model", "LM Studio \u203A org/same"}));
}
