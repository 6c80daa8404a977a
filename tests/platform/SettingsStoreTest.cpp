#include "platform/SettingsStore.h"
#include "fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using State = SettingsStore::State;

// The keys of the object the file holds, as any other JSON reader sees them, sorted.
QStringList fileKeys(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QStringList keys = QJsonDocument::fromJson(file.readAll()).object().keys();
    keys.sort();
    return keys;
}

TEST(SettingsStore, KeepsTypesAcrossReopen)
{
    TestSupport::ScratchDir dir;
    SettingsStore::setFolderForTesting(dir.path());
    const QByteArray data("[{\"id\":1}]\x00\xff", 12);
    {
        auto settings = SettingsStore::application();
        EXPECT_EQ(settings->state(), State::absent);
        EXPECT_TRUE(settings->setValue("moveToTrash", false));
        settings->setValue("largeThresholdMB", 1000);
        settings->setValue("big", Q_INT64_C(9007199254740993)); // beyond a double's integers
        settings->setValue("language", "it");
        settings->setValue("projectRoots", QStringList{});
        settings->setValue("ignored", QStringList{"/a/b", "c"});
        settings->setValue("ignoredNames", QVariantMap{{"/Users/x/Library/Caches/y", "Y"}});
        settings->setValue("history", data);
    }
    auto settings = SettingsStore::application();
    EXPECT_EQ(settings->state(), State::read);
    EXPECT_EQ(settings->value("moveToTrash").typeId(), QMetaType::Bool);
    EXPECT_FALSE(settings->value("moveToTrash").toBool());
    EXPECT_EQ(settings->value("largeThresholdMB").toLongLong(), 1000);
    EXPECT_EQ(settings->value("language").typeId(), QMetaType::QString);
    ASSERT_TRUE(settings->contains("projectRoots")); // an empty list is not absent
    EXPECT_TRUE(settings->value("projectRoots").toList().isEmpty());
    EXPECT_EQ(settings->value("ignored").toStringList(), (QStringList{"/a/b", "c"}));
    EXPECT_EQ(settings->value("ignoredNames").toMap().value("/Users/x/Library/Caches/y").toString(), "Y");
    EXPECT_EQ(settings->value("history").typeId(), QMetaType::QByteArray);
    EXPECT_EQ(settings->value("history").toByteArray(), data);
    EXPECT_FALSE(settings->contains("showMenuBar"));
    QFile file(SettingsStore::applicationPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"big\": 9007199254740993"));
}

TEST(SettingsStore, ReadingCreatesNothingAndWritingCreatesTheFolder)
{
    TestSupport::ScratchDir dir;
    SettingsStore::setFolderForTesting(dir("config/Pulvo"));
    EXPECT_FALSE(SettingsStore::application()->contains("language"));
    EXPECT_FALSE(QFileInfo::exists(dir("config")));
    EXPECT_TRUE(SettingsStore::application()->setValue("language", "en"));
    EXPECT_TRUE(QFileInfo::exists(SettingsStore::applicationPath()));
    EXPECT_FALSE(QFileInfo::exists(SettingsStore::applicationPath() + ".lock")); // let go after the write
}

TEST(SettingsStore, LegacySuiteIsASeparateFile)
{
    TestSupport::ScratchDir dir;
    SettingsStore::setFolderForTesting(dir.path());
    SettingsStore::legacySuite()->setValue("tempDays", 7);
    EXPECT_FALSE(SettingsStore::application()->contains("tempDays"));
    EXPECT_EQ(SettingsStore::legacySuite()->value("tempDays").toInt(), 7);
    EXPECT_NE(SettingsStore::applicationPath(), SettingsStore::legacySuitePath());
}

TEST(SettingsStore, WritesChangeOnlyTheirKeysAndKeepWhatOtherWritersStored)
{
    TestSupport::ScratchDir dir;
    SettingsStore::setFolderForTesting(dir.path());
    const auto mine = SettingsStore::application();
    SettingsStore::application()->setValue("theirs", "kept");
    mine->setValue("mine", 1);
    mine->remove("absent");
    EXPECT_EQ(fileKeys(SettingsStore::applicationPath()), (QStringList{"mine", "theirs"}));
    EXPECT_EQ(SettingsStore::application()->value("theirs").toString(), "kept");

    // Copies keep the other file's text as written, and never replace a key.
    TestSupport::writeText(SettingsStore::legacySuitePath(), R"({"mine": 2, "big": 12345678901234567, "x": 1})");
    const auto legacy = SettingsStore::legacySuite();
    EXPECT_TRUE(mine->copyAbsent(*legacy, {"mine", "big", "missing"}));
    QFile file(SettingsStore::applicationPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("\"big\": 12345678901234567")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("\"x\""));
    EXPECT_EQ(SettingsStore::application()->value("mine").toLongLong(), 1);
}

TEST(SettingsStore, EveryJsonObjectIsReadAsAWholeAndWrittenBackAsItWas)
{
    struct Case {
        QByteArray text;
        QStringList keys;
        QList<QByteArray> kept; // members found in the file after a write, as written
    };
    const QList<Case> cases{
        {"", {}, {}},
        {" \r\n\t", {}, {}},
        {"\xEF\xBB\xBF{\"a\": 1}", {"a"}, {"\"a\": 1"}},
        {R"({"a": 1, "a": [2 , 3]})", {"a"}, {"\"a\": [2 , 3]"}}, // a repeated key: the last one counts
        {"{\"\xC3\xA9\":1,\"\xF0\x9F\x98\x80\":{},\"\xEF\xBD\x81\":[]}",
         {"\xC3\xA9", "\xEF\xBD\x81", "\xF0\x9F\x98\x80"},
         {"\"\xC3\xA9\": 1", "\"\xF0\x9F\x98\x80\": {}", "\"\xEF\xBD\x81\": []"}},
        {R"({"k\"}{": "v\\\"]}", "n": {"s": "}]\"", "l": [[], {}, "[{"]},"t":true})",
         {"k\"}{", "n", "t"},
         {R"("k\"}{": "v\\\"]}")", R"("n": {"s": "}]\"", "l": [[], {}, "[{"]})", "\"t\": true"}},
        {"{\n\t\"x\"\r\n:\n-0.0e+0\n}\n", {"x"}, {"\"x\": -0.0e+0"}},
    };
    for (const Case& c : cases) {
        TestSupport::ScratchDir dir;
        SettingsStore::setFolderForTesting(dir.path());
        TestSupport::writeText(SettingsStore::applicationPath(), c.text);
        auto settings = SettingsStore::application();
        EXPECT_EQ(settings->state(), State::read) << c.text.constData();
        for (const QString& key : c.keys)
            EXPECT_TRUE(settings->contains(key)) << key.toStdString() << " in " << c.text.constData();
        ASSERT_TRUE(settings->setValue("added", true));
        QFile file(SettingsStore::applicationPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        for (const QByteArray& member : c.kept)
            EXPECT_TRUE(written.contains(member)) << member.constData() << " in " << written.constData();
        QStringList expected = c.keys + QStringList{"added"};
        expected.sort();
        EXPECT_EQ(fileKeys(SettingsStore::applicationPath()), expected) << written.constData();
    }
}

TEST(SettingsStore, WhatIsNotAFileInItsPlaceIsNeverOpenedForLongNorReplaced)
{
    for (const TestSupport::HostileFile kind : TestSupport::allHostileFiles) {
        TestSupport::ScratchDir dir;
        SettingsStore::setFolderForTesting(dir.path());
        const QString path = SettingsStore::applicationPath();
        TestSupport::makeHostileFile(path, kind);
        struct stat before = TestSupport::lstatOf(path);

        testing::internal::CaptureStderr();
        auto settings = SettingsStore::application();
        EXPECT_FALSE(settings->value("language").isValid()) << TestSupport::describe(kind);
        const bool written = settings->setValue("language", "en");
        EXPECT_EQ(settings->value("language").toString(), "en") << TestSupport::describe(kind);
        settings.reset();
        const std::string errors = testing::internal::GetCapturedStderr();

        const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        if (kind == TestSupport::HostileFile::sparseTerabyte) {
            // A regular file far past any settings file's size: set aside whole (renamed), a fresh one started.
            EXPECT_TRUE(written);
            ASSERT_EQ(entries.size(), 2) << entries.join(", ").toStdString();
            const QString aside = entries.first() == "settings.json" ? entries.last() : entries.first();
            const struct stat moved = TestSupport::lstatOf(dir(aside));
            EXPECT_EQ(moved.st_ino, before.st_ino);
            EXPECT_EQ(moved.st_size, before.st_size);
            EXPECT_EQ(SettingsStore::application()->value("language").toString(), "en");
        } else {
            // Not ours to replace: left as it is; the change stays in memory.
            EXPECT_FALSE(written) << TestSupport::describe(kind);
            EXPECT_EQ(entries, QStringList{"settings.json"});
            const struct stat after = TestSupport::lstatOf(path);
            EXPECT_EQ(after.st_ino, before.st_ino) << TestSupport::describe(kind);
            EXPECT_EQ(after.st_mode, before.st_mode) << TestSupport::describe(kind);
            EXPECT_NE(errors.find("kept for the next write"), std::string::npos) << errors;
        }
    }
}

// A write that the folder or its file system refuses says why on standard
// error, not that another writer holds the lock, and keeps the change.
void expectRefusedSaying(const QString& folder, const std::string& reason)
{
    SettingsStore::setFolderForTesting(folder);
    testing::internal::CaptureStderr();
    const auto settings = SettingsStore::application();
    const bool written = settings->setValue("language", "en");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(written) << reason;
    EXPECT_EQ(settings->value("language").toString(), "en") << reason;
    EXPECT_NE(errors.find("(" + reason + ")"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("another writer"), std::string::npos) << errors;
}

TEST(SettingsStore, AWriteInAFolderWithoutWritePermissionSaysSo)
{
    if (TestSupport::runningAsRoot())
        GTEST_SKIP() << "root writes in every folder";
    TestSupport::ScratchDir dir;
    TestSupport::writeText(dir("Pulvo/settings.json"), R"({"language": "it"})");
    ASSERT_EQ(::chmod(QFile::encodeName(dir("Pulvo")).constData(), 0555), 0);
    expectRefusedSaying(dir("Pulvo"), "Permission denied");
    EXPECT_EQ(SettingsStore::application()->value("language").toString(), "it");
}

TEST(SettingsStore, AWriteOnAFullOrReadOnlyFileSystemSaysWhich)
{
    struct Case {
        const char* options;
        bool fill;
        std::string reason;
    };
    const QList<Case> cases{
        {"size=64k", true, "No space left on device"},
        {"size=64k,ro", false, "Read-only file system"},
    };
    for (const Case& c : cases) {
        TestSupport::ScratchDir dir;
        TestSupport::makeDir(dir("volume"));
        TestSupport::Mount volume(dir("volume"), "tmpfs", c.options);
        if (!volume.mounted())
            GTEST_SKIP() << volume.why;
        if (c.fill) {
            const int fd = ::open(QFile::encodeName(dir("volume/filler")).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            const QByteArray block(4096, 'x');
            while (::write(fd, block.constData(), size_t(block.size())) > 0) {
            }
            ::close(fd);
        }
        expectRefusedSaying(dir("volume"), c.reason);
    }
}

}
