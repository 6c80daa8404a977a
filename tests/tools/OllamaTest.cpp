/*
 * Tests the Ollama model store probe on stores built in scratch folders. Manifest paths become
 * model names, and manifests are read for their digests. The scan offers each model with only the
 * layers that no other readable manifest uses, plus stale interrupted downloads. Removal deletes a
 * model's manifest and its unshared layers, or asks the ollama tool in some cases. Store writes
 * manifests and blobs where the probe looks for them, and Recorder stands in for deletion, so
 * tests see every path tried and can make chosen paths fail.
 */
#include "fixtures/TestSupport.h"

#include "model/FS.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "tools/Ollama.h"
#include "tools/Shell.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <pwd.h>

using namespace TestSupport;

namespace {

// The default registry's folder name; model names drop this prefix.
const QString R = QString::fromLatin1(Ollama::defaultRegistry);

QString digest(char hex)
{
    // A well-formed digest made of 64 copies of one hex character, so each character gives a
    // distinct layer.
    return QStringLiteral("sha256:") + QString(64, QLatin1Char(hex));
}

// A model store below a scratch folder.
struct Store {
    ScratchDir dir;
    // Uses dir, which is declared first and so is built before this initialiser runs.
    QString root = dir("models");

    QString blob(const QString& digest, qint64 bytes)
    {
        // Writes the blob where the probe looks for this digest, so tests need not know how blobs
        // are named.
        const QString path = Ollama::blobURL(root, digest);
        writeFile(path, bytes);
        return path;
    }

    // Config digest first, then the layers.
    QString manifest(const QString& relative, const QStringList& digests)
    {
        QJsonObject object{{"schemaVersion", 2}};
        // With no digests the manifest has no config and an empty layer list.
        if (!digests.isEmpty())
            object.insert("config", QJsonObject{{"digest", digests.first()}, {"size", 1}});
        QJsonArray layers;
        // Layers are all digests after the first, so a digest passed twice appears both as config
        // and as a layer.
        for (const QString& d : digests.mid(1))
            layers.append(QJsonObject{{"digest", d}, {"mediaType", "application/vnd.ollama.image.model"}});
        object.insert("layers", layers);
        return raw(relative, QJsonDocument(object).toJson());
    }

    QString raw(const QString& relative, const QByteArray& text)
    {
        // Writes the text as it stands, for manifests that are not valid JSON or not of the usual
        // shape.
        const QString path = root + "/manifests/" + relative;
        writeText(path, text);
        return path;
    }
};

// Records every removal and removes the file; paths in `failing` fail with "denied".
struct Recorder {
    QStringList removed;
    QStringList failing;

    Ollama::DeleteFunction function()
    {
        // Captures this, so the Recorder must outlive every remove call that is given this
        // function.
        return [this](const QString& path) -> std::optional<QString> {
            // Recorded before the failing check, so paths that fail appear in removed too.
            removed.append(path);
            if (failing.contains(path))
                return QStringLiteral("denied");
            // Really deleting the file lets tests see which folders emptied and which blobs
            // remain.
            QFile::remove(path);
            return std::nullopt;
        };
    }
};

QStringList modelNames(const QList<Ollama::Model>& models)
{
    QStringList names;
    for (const Ollama::Model& model : models)
        names.append(model.name);
    // Sorted so that comparisons do not depend on the order in which models are listed.
    names.sort();
    return names;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

}

TEST(OllamaStore, RootFromEnvironment)
{
    FixtureHome home;
    // '~' expands to the fixture home, a trailing slash is dropped, an empty value falls back to
    // ~/.ollama/models, and '~user' expands through the password database.
    qputenv("OLLAMA_MODELS", "~/models");
    EXPECT_EQ(Ollama::modelsDirectory(), home("models"));
    qputenv("OLLAMA_MODELS", "/srv/ollama/");
    EXPECT_EQ(Ollama::modelsDirectory(), "/srv/ollama");
    qputenv("OLLAMA_MODELS", "");
    EXPECT_EQ(Ollama::modelsDirectory(), home(".ollama/models"));
    qputenv("OLLAMA_MODELS", "~root/models");
    EXPECT_EQ(Ollama::modelsDirectory(), QString::fromLocal8Bit(::getpwnam("root")->pw_dir) + "/models");
    // No such user: the value is ignored rather than read from the working folder.
    qputenv("OLLAMA_MODELS", "~no-such-user-of-pulvo/models");
    EXPECT_EQ(Ollama::modelsDirectory(), home(".ollama/models"));
    qunsetenv("OLLAMA_MODELS");
    // defaultRoot gives the same folder as the fallback used above.
    EXPECT_EQ(Ollama::defaultRoot(), home(".ollama/models"));
}

TEST(OllamaStore, ManifestPathsGiveModelNames)
{
    Store store;
    const QStringList d{digest('a')};
    // Names come from the path below manifests. The default registry and its 'library' folder are
    // dropped ('llama3:8b'), a user folder stays ('someone/tool:latest'), another registry keeps
    // its whole path, and the last part is the tag.
    store.manifest(R + "/library/llama3/8b", d);
    store.manifest(R + "/someone/tool/latest", d);
    store.manifest("other.example/org/repo/q4", d);
    store.manifest(R + "/library/mistral", d);     // repository R/library: only "R/" goes
    store.manifest("X/latest", d);
    store.manifest("loose", d);                    // one part: no model
    // A hidden manifest file gives no model, though hidden folders are entered.
    store.manifest(R + "/library/llama3/.hidden", d);
    store.manifest(R + "/.cache/tool/v1", d);      // hidden folders are entered
    // A link to the registry folder is not followed, or every model would be listed twice.
    makeSymlink(store.root + "/manifests/linked", store.root + "/manifests/" + R);

    const QList<Ollama::Model> models = Ollama::models(store.root);
    EXPECT_EQ(modelNames(models), (QStringList{".cache/tool:v1", "X:latest", "library:mistral", "llama3:8b",
                                               "other.example/org/repo:q4", "someone/tool:latest"}));
    for (const Ollama::Model& model : models) {
        if (model.name == "llama3:8b") {
            EXPECT_EQ(model.manifest, store.root + "/manifests/" + R + "/library/llama3/8b");
        }
    }
    // A missing store gives no models rather than an error.
    EXPECT_TRUE(Ollama::models(store.dir("missing")).isEmpty());
}

TEST(OllamaStore, UnreadableManifestsAreNoModels)
{
    Store store;
    const QByteArray hex(64, 'b');
    struct Case {
        QByteArray text;
        bool readable;
    };
    // A manifest is readable when it is a JSON object whose config, if present and not null, is an
    // object with a string digest, and whose layers, if present, are an array of objects each with
    // a string digest. Each case overwrites X/case, so the store holds one model or none.
    const QList<Case> cases{
        {R"({"config":{"digest":"sha256:)" + hex + R"("},"layers":[{"digest":"sha256-)" + hex + R"("}]})", true},
        {R"({"config":null,"other":[1]})", true},
        {R"({})", true},
        {"not json", false},
        {R"([{"digest":"sha256:)" + hex + R"("}])", false},
        {R"({"layers":{"digest":"sha256:)" + hex + R"("}})", false},
        {R"({"layers":[{"size":3}]})", false},
        {R"({"config":"sha256:)" + hex + R"("})", false},
        {R"({"layers":[{"digest":7}]})", false},
        // Digests of other forms still make a readable manifest; they only never become paths.
        {R"({"layers":[{"digest":"sha256:../../../victim"}]})", true},
        {R"({"layers":[{"digest":"sha512:)" + hex + hex + R"("}]})", true},
        {R"({"layers":[{"digest":"-rf"}]})", true},
    };
    for (const Case& c : cases) {
        const QString path = store.raw("X/case", c.text);
        EXPECT_EQ(Ollama::digests(path).has_value(), c.readable) << c.text.toStdString();
        EXPECT_EQ(Ollama::models(store.root).size(), c.readable ? 1 : 0) << c.text.toStdString();
    }
    // A missing file counts as unreadable too.
    EXPECT_EQ(Ollama::digests(store.root + "/manifests/absent"), std::nullopt);
    // The config digest comes first; an empty layer list adds nothing.
    EXPECT_EQ(*Ollama::digests(store.raw("X/ok", R"({"config":{"digest":"sha256:)" + hex + R"("},"layers":[]})")),
              QStringList{"sha256:" + hex});
}

TEST(OllamaStore, RefusedDigestNeverBecomesAPath)
{
    Store store;
    const QString victim = store.dir("victim");
    writeFile(victim, 100);
    makeDir(store.root + "/blobs");
    // blobs/../../victim is the victim file.
    const QString manifest = store.raw(R + "/library/evil/latest", R"({"layers":[{"digest":"../../victim"}]})");
    Recorder recorder;
    // The odd digest gives no blob path, so nothing is sized and no item is offered.
    EXPECT_TRUE(Ollama::scan(store.root).isEmpty());
    EXPECT_TRUE(Ollama::remove({"evil:latest", store.root, manifest}, Disposal::toTrash, recorder.function()).isEmpty());
    // Only the manifest is deleted; the file outside the store is untouched.
    EXPECT_EQ(recorder.removed, QStringList{manifest});
    EXPECT_TRUE(QFile::exists(victim));
}

TEST(OllamaScan, SharedLayersStayOutOfEachModelsSize)
{
    L10n::setItalianForTesting(false);
    Store store;
    const QString X = digest('1'), C = digest('2'), P = digest('3');
    // 12,207 blocks of 4 KiB: just below the threshold; one more block is just above it.
    store.blob(X, 49999872);
    const QString cBlob = store.blob(C, 4096);
    store.blob(P, 4096);
    // Sizes are read back through FS::size, so the expected figures match what the scan measures.
    const qint64 x = FS::size(Ollama::blobURL(store.root, X)), c = FS::size(cBlob);
    ASSERT_EQ(x, 49999872) << "the file system allocates other than 4 KiB blocks";

    // small uses only X, 49,999,872 bytes, which is below the threshold, so small is not offered.
    store.manifest(R + "/library/small/latest", {X});
    // Lists its own config twice: counted once.
    const QString big = store.manifest(R + "/library/big/latest", {C, X, C});
    setMTime(big, daysAgo(30));
    // pair:a and pair:b each use P and X: 4,096 + 49,999,872 = 50,003,968 bytes, just above the
    // threshold. Both are offered even though neither owns a layer alone.
    store.manifest(R + "/library/pair/a", {P, X});
    store.manifest(R + "/library/pair/b", {P, X});
    // An unreadable manifest that names big's config protects nothing.
    store.raw(R + "/library/broken/latest", R"({"layers":[{"digest":")" + C.toUtf8() + R"("},{"size":1}]})");

    const QList<Candidate> items = Ollama::scan(store.root);
    QStringList names;
    for (const Candidate& item : items)
        names.append(item.name);
    // big owns C alone, because the broken manifest that also names C is unreadable. X is shared
    // by four tags.
    EXPECT_EQ(sorted(names), (QStringList{"Ollama \u203A big:latest", "Ollama \u203A pair:a", "Ollama \u203A pair:b"}));

    for (const Candidate& item : items) {
        EXPECT_EQ(item.category, Category::aiModels);
        EXPECT_EQ(item.safety, Safety::review);
        // Every item asks for at least one byte of its own; the pair tags, at zero, fall below it.
        EXPECT_EQ(item.minSize, 1);
        if (item.name == "Ollama \u203A big:latest") {
            EXPECT_EQ(item.knownSize, c);
            // The manifest comes first, then the one blob big owns alone; C is listed once
            // although the manifest names it twice.
            EXPECT_EQ(item.urls, (QStringList{big, cBlob}));
            EXPECT_EQ(item.removal, Removal(RemovalKind::Ollama{"big:latest", store.root, big}));
            EXPECT_EQ(item.date, FS::modificationDate(big));
            // The detail gives the whole model size (x + c), the shared part x, and the manifest's
            // modification date, set 30 days back above.
            EXPECT_EQ(item.detail, "Ollama model: download it again with ollama pull big:latest. Uses "
                                       + formatBytes(x + c) + ", of which " + formatBytes(x)
                                       + " is shared with other models and stays. Downloaded on "
                                       + Names::mediumDate(*FS::modificationDate(big)) + ".");
        } else {
            // Two tags with every layer shared: nothing of theirs alone, so the scanner drops them.
            EXPECT_EQ(item.knownSize, 0);
            // Only the manifest belongs to each pair tag alone.
            EXPECT_EQ(item.urls.size(), 1);
        }
    }
}

TEST(OllamaScan, LayerSharedWithAManifestOfOtherDigestFormsStays)
{
    L10n::setItalianForTesting(false);
    Store store;
    const QString S = "sha256:" + QString(64, '5'), O = "sha256:" + QString(64, 'e');
    // oBlob is 50,003,968 bytes, so model a passes the threshold, while b, whose only blob is S at
    // 4,096 bytes, does not.
    const QString sBlob = store.blob(S, 4096), oBlob = store.blob(O, 50003968);
    const QString sha512 = "sha512:" + QString(128, 'f');
    // Its own layer twice, in both spellings: still its own, counted once.
    const QString a = store.manifest(R + "/library/a/latest", {O, "sha256-" + QString(64, 'e'), S});
    // Shares S under the other spelling and names a layer of another hash form.
    const QString b = store.manifest(R + "/library/b/latest", {"sha256-" + QString(64, '5'), sha512});

    const QList<Candidate> items = Ollama::scan(store.root);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, "Ollama \u203A a:latest");
    // a's size is O alone, counted once across both spellings. S does not count, because b names
    // it in the dash spelling.
    EXPECT_EQ(items[0].knownSize, FS::size(oBlob));
    EXPECT_EQ(items[0].urls, (QStringList{a, oBlob}));
    EXPECT_TRUE(items[0].detail.contains("is shared with other models and stays"));

    Recorder recorder;
    EXPECT_TRUE(Ollama::remove({"a:latest", store.root, a}, Disposal::toTrash, recorder.function()).isEmpty());
    // Removing a deletes its manifest and O but keeps S, which b still names.
    EXPECT_EQ(sorted(recorder.removed), sorted({a, oBlob}));
    EXPECT_TRUE(FS::exists(sBlob));

    recorder.removed.clear();
    EXPECT_TRUE(Ollama::remove({"b:latest", store.root, b}, Disposal::toTrash, recorder.function()).isEmpty());
    // With a gone, S belongs to b alone and goes with it; the sha512 layer never becomes a path.
    EXPECT_EQ(sorted(recorder.removed), sorted({b, sBlob}));
}

TEST(OllamaScan, OwnLayersSortedAndNoSharedNote)
{
    L10n::setItalianForTesting(false);
    Store store;
    const QString A = digest('a'), B = digest('b');
    store.blob(B, 50000000);
    store.blob(A, 1000);
    const QString manifest = store.manifest(R + "/library/solo/latest", {B, A, digest('c')}); // c has no blob
    const QList<Candidate> items = Ollama::scan(store.root);
    ASSERT_EQ(items.size(), 1);
    // Blob paths follow the manifest in sorted order, so A comes before B even though the manifest
    // lists B first. c has no blob and adds no path.
    EXPECT_EQ(items[0].urls, (QStringList{manifest, Ollama::blobURL(store.root, A), Ollama::blobURL(store.root, B)}));
    // No layer is shared, so the detail carries no note about shared layers.
    EXPECT_FALSE(items[0].detail.contains("shared"));
    EXPECT_TRUE(items[0].detail.startsWith("Ollama model: download it again with ollama pull solo:latest. Downloaded on "));
}

TEST(OllamaScan, StaleUnfinishedDownloads)
{
    L10n::setItalianForTesting(false);
    struct Case {
        QList<double> ageDays;
        bool offered;
    };
    // Downloads are offered only when every partial file is over a day old. Ages 2 and 3 qualify;
    // one file at half a day holds back both; 0.9 days is too recent; 1.1 days is old enough.
    const QList<Case> cases{{{2, 3}, true}, {{2, 0.5}, false}, {{0.9}, false}, {{1.1}, true}};
    for (const Case& c : cases) {
        Store store;
        QStringList partial;
        for (qsizetype i = 0; i < c.ageDays.size(); ++i) {
            // The letter rises with i, so this list is already sorted for the comparison below.
            const QString path = store.root + "/blobs/sha256-" + QString(64, QLatin1Char(char('a' + i))) + "-partial-" + QString::number(i);
            writeFile(path, 10000, daysAgo(c.ageDays[i]));
            partial.append(path);
        }
        // A finished blob and a fresh hidden partial file are never offered, and they do not hold
        // the item back.
        writeFile(store.root + "/blobs/sha256-" + QString(64, 'f'), 10000, daysAgo(10));
        writeFile(store.root + "/blobs/.hidden-partial", 10000, QDateTime::currentDateTimeUtc());

        const QList<Candidate> items = Ollama::scan(store.root);
        ASSERT_EQ(items.size(), c.offered ? 1 : 0) << c.ageDays.first();
        if (!c.offered)
            continue;
        EXPECT_EQ(items[0].name, "Ollama \u2013 interrupted downloads");
        EXPECT_EQ(items[0].safety, Safety::temporary);
        EXPECT_EQ(sorted(items[0].urls), partial);
        // knownSize is the sum of the partial files alone, and no minimum size is set.
        EXPECT_EQ(items[0].knownSize, FS::totalSize(partial));
        EXPECT_FALSE(items[0].minSize.has_value());
        EXPECT_EQ(items[0].removal, Removal(RemovalKind::Files{}));
    }
}

TEST(OllamaRemove, FilesKeepLayersOtherTagsStillUse)
{
    Store store;
    const QString S = digest('5'), P = digest('6'), O = digest('7');
    const QString sBlob = store.blob(S, 100), pBlob = store.blob(P, 100), oBlob = store.blob(O, 100);
    const QString a = store.manifest(R + "/library/pair/a", {P, S});
    const QString b = store.manifest(R + "/library/pair/b", {P, S});
    const QString other = store.manifest(R + "/library/other/latest", {O, S});

    Recorder recorder;
    // P and S are still used by pair:b, so only a's manifest goes. The pair folder stays because
    // b's manifest is still in it.
    EXPECT_TRUE(Ollama::remove({"pair:a", store.root, a}, Disposal::toTrash, recorder.function()).isEmpty());
    EXPECT_EQ(recorder.removed, QStringList{a});
    EXPECT_TRUE(FS::isDirectory(store.root + "/manifests/" + R + "/library/pair"));

    recorder.removed.clear();
    EXPECT_TRUE(Ollama::remove({"pair:b", store.root, b}, Disposal::toTrash, recorder.function()).isEmpty());
    // S is still used by other:latest.
    EXPECT_EQ(sorted(recorder.removed), sorted({b, pBlob}));
    // Its last manifest gone, the pair folder is removed, while library stays because it still
    // holds other.
    EXPECT_FALSE(FS::exists(store.root + "/manifests/" + R + "/library/pair"));
    EXPECT_TRUE(FS::isDirectory(store.root + "/manifests/" + R + "/library"));

    recorder.removed.clear();
    EXPECT_TRUE(Ollama::remove({"other:latest", store.root, other}, Disposal::toTrash, recorder.function()).isEmpty());
    // other's manifest, O and S: nothing else uses S any more.
    EXPECT_EQ(recorder.removed.size(), 3);
    EXPECT_FALSE(FS::exists(sBlob));
    EXPECT_FALSE(FS::exists(oBlob));
    // Emptied folders go up to, not including, "manifests".
    EXPECT_FALSE(FS::exists(store.root + "/manifests/" + R));
    EXPECT_TRUE(FS::isDirectory(store.root + "/manifests"));

    // Nothing left to remove is no error.
    recorder.removed.clear();
    EXPECT_TRUE(Ollama::remove({"other:latest", store.root, other}, Disposal::toTrash, recorder.function()).isEmpty());
    EXPECT_TRUE(recorder.removed.isEmpty());
}

TEST(OllamaRemove, FailuresAreReported)
{
    Store store;
    // Home is the scratch folder, so blob paths display with '~/'.
    FS::Testing::setHome(store.dir.path());
    const QString A = digest('a'), B = digest('b');
    const QString aBlob = store.blob(A, 100), bBlob = store.blob(B, 100);
    const QString manifest = store.manifest(R + "/library/m/latest", {A, B});

    Recorder manifestFails;
    manifestFails.failing = {manifest};
    // A manifest that cannot be deleted stops the removal before any blob is tried, and the
    // message names the model.
    EXPECT_EQ(Ollama::remove({"m:latest", store.root, manifest}, Disposal::toTrash, manifestFails.function()), QStringList{"m:latest: denied"});
    EXPECT_EQ(manifestFails.removed, QStringList{manifest});

    Recorder blobFails;
    blobFails.failing = {aBlob};
    // A failing blob is reported by its display path, and the other blob is still removed.
    EXPECT_EQ(Ollama::remove({"m:latest", store.root, manifest}, Disposal::toTrash, blobFails.function()),
              QStringList{FS::displayPath(aBlob) + ": denied"});
    EXPECT_FALSE(FS::exists(bBlob));
    EXPECT_TRUE(FS::displayPath(aBlob).startsWith("~/"));
}

TEST(OllamaRemove, ThroughTheTool)
{
    enum class Tool { removes, succeedsButKeeps, fails };
    struct Case {
        const char* label;
        Tool tool;
        QString model;
        Disposal disposal;
        bool toolRuns;
        bool filesRemoved;
    };
    // The tool is asked only for a permanent removal of a name that does not start with '-'. If
    // the tool removes the manifest, nothing else is deleted. If the manifest stays or the tool
    // fails, the files are removed directly, and still no error is returned.
    const QList<Case> cases{
        {"tool removes", Tool::removes, "m:latest", Disposal::permanently, true, false},
        {"tool success, manifest stays", Tool::succeedsButKeeps, "m:latest", Disposal::permanently, true, true},
        {"tool fails", Tool::fails, "m:latest", Disposal::permanently, true, true},
        {"to the Trash", Tool::removes, "m:latest", Disposal::toTrash, false, true},
        {"option-like name", Tool::removes, "-m:latest", Disposal::permanently, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Store store;
        const QString A = digest('a');
        const QString blob = store.blob(A, 100);
        // The manifest sits at repository/latest, so the store gives it exactly the name c.model.
        const QString repository = c.model.section(':', 0, 0);
        const QString manifest = store.manifest(repository + "/latest", {A});
        const QString log = store.dir("tool.log");
        // The log captures the arguments, so a run records 'rm <model>'.
        QByteArray body = "echo \"$@\" >> '" + log.toUtf8() + "'\n";
        switch (c.tool) {
        case Tool::removes: body += "rm -f '" + manifest.toUtf8() + "'\necho \"deleted '$2'\"\n"; break;
        case Tool::succeedsButKeeps: body += "echo \"deleted '$2'\"\n"; break;
        case Tool::fails: body += "echo 'Error: could not connect to ollama app' >&2\nexit 1\n"; break;
        }
        writeScript(store.dir("bin/ollama"), body);
        Shell::Testing::setSearchDirectories(QStringList{store.dir("bin")});
        ASSERT_EQ(Ollama::executable(), store.dir("bin/ollama"));

        Recorder recorder;
        EXPECT_TRUE(Ollama::remove({c.model, store.root, manifest}, c.disposal, recorder.function()).isEmpty());

        QFile logFile(log);
        if (c.toolRuns) {
            ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
            EXPECT_EQ(logFile.readAll(), "rm " + c.model.toUtf8() + "\n");
        } else {
            EXPECT_FALSE(logFile.exists());
        }
        if (c.filesRemoved)
            EXPECT_EQ(sorted(recorder.removed), sorted({manifest, blob}));
        else
            EXPECT_TRUE(recorder.removed.isEmpty());
        // Whichever way is taken, the manifest ends up gone.
        EXPECT_FALSE(FS::exists(manifest));
    }
    // Clears the search-folder override set above so it does not carry into later tests.
    Shell::Testing::setSearchDirectories(std::nullopt);
}

// Two manifests may give one name: "llama3:latest" from the default
// registry's library and from a folder "llama3" of its own. Each row's removal
// takes its own manifest and its own layers, never the other's (the first
// model of that name once went instead of the one chosen), and the tool,
// which could only tell them apart by that name, is not asked.
TEST(OllamaRemove, TwoModelsOfOneNameAreEachRemovedAlone)
{
    for (const int chosen : {0, 1}) {
        for (const Disposal disposal : {Disposal::permanently, Disposal::toTrash}) {
            SCOPED_TRACE(std::to_string(chosen) + (disposal == Disposal::toTrash ? " to the Trash" : " permanently"));
            Store store;
            const QString log = store.dir("tool.log");
            // The tool only logs, so any run of it would show in the log.
            writeScript(store.dir("bin/ollama"), "echo \"$@\" >> '" + log.toUtf8() + "'\n");
            Shell::Testing::setSearchDirectories(QStringList{store.dir("bin")});
            const QString A = digest('a'), B = digest('b');
            const QStringList manifests = {store.manifest(R + "/library/llama3/latest", {A}),
                                           store.manifest("llama3/latest", {B})};
            const QStringList blobs = {store.blob(A, 100), store.blob(B, 100)};
            // Both manifests give the same name.
            ASSERT_EQ(modelNames(Ollama::models(store.root)), (QStringList{"llama3:latest", "llama3:latest"}));

            Recorder recorder;
            // The manifest path, not the name, decides which model goes.
            EXPECT_TRUE(Ollama::remove({"llama3:latest", store.root, manifests.at(chosen)}, disposal, recorder.function())
                            .isEmpty());
            EXPECT_EQ(sorted(recorder.removed), sorted({manifests.at(chosen), blobs.at(chosen)}));
            EXPECT_TRUE(FS::exists(manifests.at(1 - chosen)));
            EXPECT_TRUE(FS::exists(blobs.at(1 - chosen)));
            EXPECT_FALSE(QFile::exists(log));
        }
    }
    Shell::Testing::setSearchDirectories(std::nullopt);
}

// A sparse manifest of a terabyte was read whole. A FIFO or a link is not read
// at all (the store is listed without following links), and a manifest nested
// past the JSON parser's 1024 levels does not parse. None is a model; the
// store's other models stay.
TEST(OllamaStore, ManifestsThatAreNotWhatTheySeemAreNoModels)
{
    // Each spoiled kind from the fixtures is placed beside one good manifest.
    for (const SpoiledFile& spoiled : spoiledFiles(ReadAs::json)) {
        SCOPED_TRACE(spoiled.what);
        Store store;
        store.manifest(R + "/library/llama3/8b", {digest('a')});
        makeDir(store.root + "/manifests/X");
        spoiled.make(store.root + "/manifests/X/spoiled");
        EXPECT_EQ(Ollama::digests(store.root + "/manifests/X/spoiled"), std::nullopt);
        // Only the good model remains.
        EXPECT_EQ(modelNames(Ollama::models(store.root)), QStringList{"llama3:8b"});
    }
}

// `ln -s / manifests` once had the probe walk the whole system, reading every
// file it met. Below the store, a folder that leads out of it is passed over;
// the store itself may be reached through a link.
TEST(OllamaStore, LinksOutOfTheStoreArePassedOverAndTheStoreMayBeALink)
{
    Store outside;
    outside.manifest(R + "/library/stray/latest", {digest('b')});
    struct Case {
        const char* what;
        std::function<QString(Store&)> arrange; // gives the root to read
        QStringList models;
    };
    // A manifests folder that is itself a link is passed over wherever it points, and so is a
    // registry folder linked elsewhere. The store's root, though, may be reached through a link.
    const Case cases[] = {
        {"manifests is a link to /",
         [](Store& store) {
             makeSymlink(store.root + "/manifests", "/");
             return store.root;
         },
         {}},
        {"manifests is a link to another store's",
         [&](Store& store) {
             // Captures outside by reference; it lives for the whole test.
             makeSymlink(store.root + "/manifests", outside.root + "/manifests");
             return store.root;
         },
         {}},
        {"a registry folder is a link to another store's",
         [&](Store& store) {
             store.manifest(R + "/library/llama3/8b", {digest('a')});
             makeSymlink(store.root + "/manifests/other.example", outside.root + "/manifests/" + R);
             return store.root;
         },
         {"llama3:8b"}},
        {"the store is reached through a link",
         [](Store& store) {
             store.manifest(R + "/library/llama3/8b", {digest('a')});
             makeSymlink(store.dir("linked"), store.root);
             return store.dir("linked");
         },
         {"llama3:8b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store store;
        // The root must exist before the links inside it are made.
        makeDir(store.root);
        const QString root = c.arrange(store);
        EXPECT_EQ(modelNames(Ollama::models(root)), c.models);
    }
}

// Layers in a "blobs" folder that leads out of the store are not the store's:
// neither sized for a model nor offered as interrupted downloads.
TEST(OllamaScan, BlobsOutsideTheStoreAreNotItsOwn)
{
    Store store;
    Store outside;
    const QString X = digest('1');
    outside.blob(X, 50'003'968);
    writeFile(outside.root + "/blobs/sha256-" + QString(64, QLatin1Char('2')) + "-partial", 4096, daysAgo(2));
    store.manifest(R + "/library/big/latest", {X});
    // blobs becomes a link to outside's folder, which holds a 50,003,968-byte layer and a partial
    // file two days old.
    makeSymlink(store.root + "/blobs", outside.root + "/blobs");
    EXPECT_TRUE(Ollama::scan(store.root).isEmpty());

    // The same store with its own blobs offers both.
    removeTree(store.root + "/blobs");
    ::rename(QFile::encodeName(outside.root + "/blobs").constData(), QFile::encodeName(store.root + "/blobs").constData());
    // Two items: the big model and the interrupted downloads.
    EXPECT_EQ(Ollama::scan(store.root).size(), 2);
}
