#include "platform/SettingsStore.h"
#include "fixtures/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(SettingsStore, KeepsTypesAcrossReopen)
{
    TestSupport::ScratchDir dir;
    SettingsStore::setFolderForTesting(dir.path());
    const QByteArray data("[{\"id\":1}]\x00\xff", 12);
    {
        auto settings = SettingsStore::application();
        settings->setValue("moveToTrash", false);
        settings->setValue("largeThresholdMB", 1000);
        settings->setValue("language", "it");
        settings->setValue("projectRoots", QStringList{});
        settings->setValue("ignored", QStringList{"/a/b", "c"});
        settings->setValue("ignoredNames", QVariantMap{{"/Users/x/Library/Caches/y", "Y"}});
        settings->setValue("history", data);
        settings->sync();
        EXPECT_EQ(settings->status(), QSettings::NoError);
    }
    auto settings = SettingsStore::application();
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
}

TEST(SettingsStore, ReadingCreatesNothingAndWritingCreatesTheFolder)
{
    TestSupport::ScratchDir dir;
    SettingsStore::setFolderForTesting(dir("config/Pulvo"));
    EXPECT_FALSE(SettingsStore::application()->contains("language"));
    EXPECT_FALSE(QFileInfo::exists(dir("config")));
    {
        auto settings = SettingsStore::application();
        settings->setValue("language", "en");
        settings->sync();
        EXPECT_EQ(settings->status(), QSettings::NoError);
    }
    EXPECT_TRUE(QFileInfo::exists(SettingsStore::applicationPath()));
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

TEST(SettingsStore, UnreadableFileReadsAsEmpty)
{
    TestSupport::ScratchDir dir;
    SettingsStore::setFolderForTesting(dir.path());
    TestSupport::writeText(SettingsStore::applicationPath(), "{ not json");
    auto settings = SettingsStore::application();
    EXPECT_FALSE(settings->contains("language"));
    EXPECT_EQ(settings->status(), QSettings::FormatError);
}

}
