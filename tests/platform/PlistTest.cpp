#include "platform/Plist.h"
#include "fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

namespace {

TEST(Plist, XmlAndBinaryReadAlike)
{
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "CFBundleIdentifier", plist_new_string("com.example.a"));
    plist_dict_set_item(dict, "Count", plist_new_uint(42));
    plist_dict_set_item(dict, "Flag", plist_new_bool(1));
    plist_dict_set_item(dict, "When", plist_new_date(86400, 0)); // one day after 1 January 2001
    plist_t array = plist_new_array();
    plist_array_append_item(array, plist_new_string("x"));
    plist_dict_set_item(dict, "List", array);
    for (bool binary : {false, true}) {
        TestSupport::ScratchDir dir;
        TestSupport::writeText(dir("Info.plist"), TestSupport::encodePlist(dict, binary));
        const QVariantMap map = Plist::readDictionary(dir("Info.plist"));
        EXPECT_EQ(map.value("CFBundleIdentifier").toString(), "com.example.a");
        EXPECT_EQ(map.value("Count").toLongLong(), 42);
        EXPECT_TRUE(map.value("Flag").toBool());
        EXPECT_EQ(map.value("When").toDateTime().toSecsSinceEpoch(), 978307200 + 86400);
        EXPECT_EQ(map.value("List").toList().value(0).toString(), "x");
    }
    plist_free(dict);
}

TEST(Plist, GarbageAndMissingFilesGiveNothing)
{
    TestSupport::ScratchDir dir;
    TestSupport::writeText(dir("bad.plist"), "not a property list");
    EXPECT_TRUE(Plist::readDictionary(dir("bad.plist")).isEmpty());
    EXPECT_TRUE(Plist::readDictionary(dir("missing.plist")).isEmpty());
    EXPECT_FALSE(Plist::parse(QByteArray()));
}

// A FIFO once hung the scan at every Info.plist, a link to /dev/zero grew
// memory without end (its size reads 0): each is unreadable, at once.
TEST(Plist, FilesThatAreNotWhatTheySeemAreUnreadable)
{
    TestSupport::ScratchDir dir;
    for (const TestSupport::HostileFile kind : TestSupport::allHostileFiles) {
        SCOPED_TRACE(TestSupport::describe(kind));
        const QString path = dir(QStringLiteral("Info-%1.plist").arg(int(kind)));
        TestSupport::makeHostileFile(path, kind);
        EXPECT_FALSE(Plist::read(path));
        EXPECT_TRUE(Plist::readDictionary(path).isEmpty());
    }
}

// 100,000 nested arrays overflowed the stack, in the conversion (XML) or
// inside libplist (binary); a few hundred bytes of shared references expanded
// to billions of values. Both are refused before anything is built, while a
// list nested as deep as a real one still reads.
TEST(Plist, NestingAndExpansionAreBoundedBeforeAnythingIsBuilt)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        int depth; // of the arrays read; 0: unreadable
    };
    const Case cases[] = {
        {"XML, 100 levels", TestSupport::nestedPlist(100, false), 100},
        {"binary, 100 levels", TestSupport::nestedPlist(100, true), 100},
        // At the bound (XML counts its <plist> and <dict> elements too) and past it.
        {"XML, 126 levels", TestSupport::nestedPlist(Plist::maxNesting - 2, false), Plist::maxNesting - 2},
        {"XML, 127 levels", TestSupport::nestedPlist(Plist::maxNesting - 1, false), 0},
        {"binary, 127 levels", TestSupport::nestedPlist(Plist::maxNesting - 1, true), Plist::maxNesting - 1},
        {"binary, 128 levels", TestSupport::nestedPlist(Plist::maxNesting, true), 0},
        {"XML, 100,000 levels", TestSupport::nestedPlist(100'000, false), 0},
        {"binary, 100,000 levels", TestSupport::nestedPlist(100'000, true), 0},
        {"binary, 10 levels of shared references", TestSupport::sharedReferencesPlist(10), 10},
        {"binary, 40 levels of shared references", TestSupport::sharedReferencesPlist(40), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QVariant> value = Plist::parse(c.bytes);
        ASSERT_EQ(value.has_value(), c.depth > 0);
        if (!value)
            continue;
        // What reads is the whole list, as deep as it was written.
        QVariant inner = value->typeId() == QMetaType::QVariantMap ? value->toMap().value("Nested") : *value;
        int depth = 0;
        while (inner.typeId() == QMetaType::QVariantList) {
            ++depth;
            const QVariantList list = inner.toList();
            inner = list.value(0);
        }
        EXPECT_EQ(depth, c.depth);
    }
}

}

// libplist asserts that a text holds no NUL when it hands the text out: a
// list with one (in XML, or in a binary list's ASCII or UTF-16 text) ended
// the program. Such a list is unreadable.
TEST(Plist, TextsHoldingANulAreUnreadable)
{
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "Name", plist_new_string("abXcd"));
    plist_dict_set_item(dict, "Wide", plist_new_string("\xc3\xa9Y")); // not ASCII: written as UTF-16
    const QByteArray xml = TestSupport::encodePlist(dict, false);
    const QByteArray binary = TestSupport::encodePlist(dict, true);
    plist_free(dict);
    ASSERT_TRUE(Plist::parse(xml));
    ASSERT_TRUE(Plist::parse(binary));

    const QByteArray nul(1, '\0');
    struct Case {
        const char* what;
        QByteArray bytes;
        QByteArray from, to;
    };
    const Case cases[] = {
        {"XML text", xml, "abXcd", "ab" + nul + "cd"},
        {"XML character data", xml, "<string>abXcd</string>", "<string><![CDATA[ab" + nul + "cd]]></string>"},
        {"binary ASCII text", binary, "abXcd", "ab" + nul + "cd"},
        {"binary UTF-16 text", binary, QByteArray("\x00\xe9\x00Y", 4), QByteArray("\x00\xe9\x00\x00", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = c.bytes;
        ASSERT_TRUE(bytes.contains(c.from));
        bytes.replace(c.from, c.to);
        EXPECT_FALSE(Plist::parse(bytes));
    }
}

namespace {

// The integers 0 to count - 1, as they read.
QVariantList integers(int count)
{
    QVariantList list;
    for (qint64 i = 0; i < count; ++i)
        list.append(QVariant::fromValue(i));
    return list;
}

// XML that nests <array> `levels` deep after the DOCTYPE given.
QByteArray nestedAfter(const QByteArray& doctype, int levels, const QByteArray& tail = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype + "\n<plist version=\"1.0\">"
           + QByteArray("<array>").repeated(levels) + QByteArray("</array>").repeated(levels) + "</plist>\n" + tail;
}

// Entities that expand to a billion characters from a few hundred bytes.
QByteArray entityBomb()
{
    QByteArray doctype = "<!DOCTYPE plist [\n<!ENTITY e0 \"laugh\">\n";
    for (int i = 1; i < 10; ++i) {
        doctype += "<!ENTITY e" + QByteArray::number(i) + " \"";
        doctype += QByteArray("&e" + QByteArray::number(i - 1) + ";").repeated(10);
        doctype += "\">\n";
    }
    doctype += "]>";
    return "<?xml version=\"1.0\"?>\n" + doctype + "<plist version=\"1.0\"><string>&e9;</string></plist>\n";
}

// A binary list whose arrays name each other in a ring.
QByteArray cyclicPlist()
{
    // The dictionary, its key, then arrays 2 -> 3 -> 4; 3 is made to name 2 again.
    QByteArray bytes = TestSupport::nestedPlist(3, true);
    const QByteArray arrayNamingFour("\xA1\x04", 2);
    EXPECT_EQ(bytes.count(arrayNamingFour), 1);
    bytes.replace(arrayNamingFour, QByteArray("\xA1\x02", 2));
    return bytes;
}

}

// Lists made to sink a scan, and large but honest ones. A quoted "[" in a
// DOCTYPE made the check before libplist skip to a "]>" in a comment while
// libplist built 200,000 levels and crashed freeing them; one data object
// named 2,000 times made libplist copy it 2,000 times (gigabytes from 3 MB);
// an array of 200,000 items took most of a minute to convert.
TEST(Plist, HostileListsAreUnreadableAndHonestOnesReadWhole)
{
    using TestSupport::SharedObject;
    const QByteArray quotedBracket = "<!DOCTYPE plist \"[\">";
    const QByteArray quotedBracketWellFormed = "<!DOCTYPE plist SYSTEM \"[\">";
    const QByteArray appleDoctype =
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";
    const qsizetype threeMB = 3'000'000;
    struct Case {
        const char* what;
        QByteArray bytes;
        std::optional<QVariant> expected; // nothing: unreadable
    };
    const Case cases[] = {
        {"XML, a quoted [ in the DOCTYPE, 200,000 levels, ]> in a comment",
         nestedAfter(quotedBracket, 200'000, "<!-- ]> -->\n"), std::nullopt},
        {"XML, a quoted [ in a well-formed DOCTYPE, 200,000 levels, ]> in a comment",
         nestedAfter(quotedBracketWellFormed, 200'000, "<!-- ]> -->\n"), std::nullopt},
        {"XML, an empty internal subset", nestedAfter("<!DOCTYPE plist [ ]>", 1), std::nullopt},
        {"XML, an entity bomb", entityBomb(), std::nullopt},
        {"XML, an entity nobody declared",
         "<?xml version=\"1.0\"?>" + appleDoctype + "<plist><string>&x;</string></plist>", std::nullopt},
        {"XML, cut short", nestedAfter(appleDoctype, 2).chopped(10), std::nullopt},
        {"XML, markup in comments, character data, instructions and quotes, read as XML reads it",
         "<?xml version=\"1.0\"?>" + appleDoctype
             + "<plist version='1.0\">'><array><!-- <array> ]> --><string><![CDATA[<array>]]></string>"
               "<?pi <array> ?><string q='\"'>&lt;x&gt; &amp; &#65;</string><true/></array></plist>",
         QVariantList{QStringLiteral("<array>"), QStringLiteral("<x> & A"), true}},
        {"XML, 20,000 elements", TestSupport::integersPlist(20'000, false), integers(20'000)},
        {"binary, one 3 MB data object named 2,000 times", TestSupport::sharedObjectPlist(SharedObject::data, threeMB, 2000),
         std::nullopt},
        {"binary, one 3 MB text named 2,000 times", TestSupport::sharedObjectPlist(SharedObject::text, threeMB, 2000),
         std::nullopt},
        {"binary, one 3 MB data object named twice", TestSupport::sharedObjectPlist(SharedObject::data, threeMB, 2),
         QVariantList{QByteArray(threeMB, 'x'), QByteArray(threeMB, 'x')}},
        {"binary, a cycle", cyclicPlist(), std::nullopt},
        {"binary, 200,000 elements", TestSupport::integersPlist(200'000, true), integers(200'000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QVariant> value = Plist::parse(c.bytes);
        ASSERT_EQ(value.has_value(), c.expected.has_value());
        if (value) {
            EXPECT_TRUE(*value == *c.expected) << value->toList().size() << " items";
        }
    }
}
