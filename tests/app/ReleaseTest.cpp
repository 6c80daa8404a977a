/*
 * Tests Release, which picks notes in the active language and a download address and decodes its
 * JSON, along with the Vendor address helpers and how Updater resolves its feed URL. The language
 * is switched through L10n::setItalianForTesting before each check.
 */
#include "AppTestSupport.h"

#include "app/AppInfo.h"
#include "app/Vendor.h"

namespace {

TEST(Release, NotesInTheActiveLanguageWithFallback)
{
    struct Case {
        bool italian;
        std::optional<QString> it;
        std::optional<QString> en;
        std::optional<QString> expected;
    };
    // Notes are trimmed. When the active language's notes are absent, the other language's notes
    // are used; notes that are present but blank give no notes and no fallback.
    const QList<Case> cases{
        {false, "Novità", "News", "News"},
        {true, "Novità", "News", "Novità"},
        {false, "  Novità\n", std::nullopt, "Novità"}, // only the other language: it is shown
        {false, "Novità", " \n\t", std::nullopt},      // present but blank: no fallback
        {false, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        L10n::setItalianForTesting(c.italian);
        EXPECT_EQ((Release{"2.0", c.it, c.en, std::nullopt}.localizedNotes()), c.expected);
    }
}

TEST(Release, DownloadAddressIsTheReleasesOnlyWhenItIsHttps)
{
    struct Case {
        std::optional<QString> url;
        QUrl expected;
    };
    // Only an https address with a host is used. Anything else, including an empty or absent url,
    // falls back to siteURL.
    const QList<Case> cases{
        {"https://downloads.example/pulvo-2.0.tar.gz", QUrl("https://downloads.example/pulvo-2.0.tar.gz")},
        {"http://downloads.example/pulvo", Vendor::siteURL()},
        {"javascript:alert(1)", Vendor::siteURL()},
        {"file:///etc/passwd", Vendor::siteURL()},
        {"/relative/page", Vendor::siteURL()},
        {"https://", Vendor::siteURL()},
        {"", Vendor::siteURL()},
        {std::nullopt, Vendor::siteURL()},
    };
    for (const Case& c : cases)
        EXPECT_EQ((Release{"2.0", std::nullopt, std::nullopt, c.url}.downloadURL()), c.expected)
            << c.url.value_or("(none)").toStdString();
}

TEST(Release, DecodingIgnoresOtherKeysAndTreatsNullAsAbsent)
{
    // A null value reads as absent and unknown keys are ignored, but a url of the wrong type makes
    // decoding fail.
    const std::optional<Release> release =
        Release::decode(R"({"version": "2.1", "notes_it": null, "notes_en": "x", "size": 12})");
    ASSERT_TRUE(release);
    EXPECT_EQ(*release, (Release{"2.1", std::nullopt, "x", std::nullopt}));
    EXPECT_FALSE(Release::decode(R"({"version": "2.1", "url": ["https://a.example/"]})"));
}

TEST(Vendor, AddressesFormedFromTheSite)
{
    ASSERT_TRUE(Vendor::isHttpsAddress(Vendor::website()));
    EXPECT_EQ(Vendor::siteURL(), Vendor::serverBaseURL().value_or(Vendor::website()));
    L10n::setItalianForTesting(false);
    // The guide page is resolved against siteURL, and its file name depends on the active
    // language.
    EXPECT_EQ(Vendor::guideURL(), Vendor::siteURL().resolved(QUrl("guide.html")));
    L10n::setItalianForTesting(true);
    EXPECT_EQ(Vendor::guideURL(), Vendor::siteURL().resolved(QUrl("guida.html")));
    EXPECT_EQ(Vendor::supportMailURL().toString(QUrl::FullyEncoded),
              "mailto:" + Vendor::email() + "?subject=Pulvo%20" + AppInfo::version());
    EXPECT_FALSE(AppInfo::version().isEmpty());
}

TEST(Vendor, TheFeedIsResolvedAgainstTheSiteAsARelativeReference)
{
    AppTest::application();
    // Standard relative resolution: with a trailing slash the feed sits inside "app/", and without
    // one it replaces the last segment.
    EXPECT_EQ(Updater(QUrl("https://a.example/app/")).feedURL(), QUrl("https://a.example/app/version.json"));
    EXPECT_EQ(Updater(QUrl("https://a.example/app")).feedURL(), QUrl("https://a.example/version.json"));
    EXPECT_EQ(Updater().feedURL(), Vendor::siteURL().resolved(QUrl("version.json")));
}

}
