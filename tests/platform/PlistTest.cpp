#include "platform/Plist.h"
#include "platform/PlistXml.h"
#include "fixtures/TestSupport.h"
#include "walk/StopRequest.h"

#include <QDateTime>
#include <functional>
#include <limits>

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

namespace {

// A list as Python's plistlib writes it, around the XML of its value.
QByteArray plistlibDocument(const QByteArray& value)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           + value + "\n</plist>\n";
}

// A text in UTF-16 of the given byte order, with or without its mark.
QByteArray utf16(const QString& text, QSysInfo::Endian order, bool mark)
{
    QByteArray bytes;
    for (const QChar c : (mark ? QString(QChar(0xFEFF)) : QString()) + text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        if (order == QSysInfo::BigEndian)
            bytes.append(high).append(low);
        else
            bytes.append(low).append(high);
    }
    return bytes;
}

plist_t dictOf(std::initializer_list<std::pair<const char*, plist_t>> items)
{
    plist_t dict = plist_new_dict();
    for (const auto& [key, value] : items)
        plist_dict_set_item(dict, key, value);
    return dict;
}

plist_t arrayOf(std::initializer_list<plist_t> items)
{
    plist_t array = plist_new_array();
    for (plist_t item : items)
        plist_array_append_item(array, item);
    return array;
}

}

// The shapes that writers other than libplist write (an empty key written as
// <key></key> was refused, so an app's identifier was never learned and its
// data was offered as leftovers; a UTF-16 list or one with white space before
// its declaration, another XML version or bytes after its end was refused
// too) read as the same values as libplist's reading of the list in binary.
TEST(Plist, XmlListsAsWritersWriteThemReadAsTheirBinaryForm)
{
    const QByteArray base64WithBreaks = "<data>\n"
                                        "\tAAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEy\n"
                                        "\tMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiYw==\n"
                                        "\t</data>";
    QByteArray hundredBytes;
    for (int i = 0; i < 100; ++i)
        hundredBytes += char(i);
    const qint64 leapDay = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC).toSecsSinceEpoch() - 978307200;
    const QString wide = QString::fromUtf8("é 東京 😀 <&>");
    const QByteArray wideXml =
        "<dict><key>Name</key><string>" + wide.toUtf8().replace("&", "&amp;").replace("<", "&lt;") + "</string></dict>";
    const auto wideTree = [&] { return dictOf({{"Name", plist_new_string(wide.toUtf8().constData())}}); };
    const QString utf16Document = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<plist version=\"1.0\">")
                                  + QString::fromUtf8(wideXml) + QStringLiteral("</plist>\n");
    struct Case {
        const char* what;
        QByteArray xml;
        std::function<plist_t()> tree;
    };
    const Case cases[] = {
        {"an empty key, as <key></key>",
         plistlibDocument("<dict>\n\t<key></key>\n\t<dict>\n\t\t<key>CFBundleIdentifier</key>\n"
                          "\t\t<string>com.example.a</string>\n\t</dict>\n</dict>"),
         [] { return dictOf({{"", dictOf({{"CFBundleIdentifier", plist_new_string("com.example.a")}})}}); }},
        {"an empty key, as <key/>", plistlibDocument("<dict><key/><true/></dict>"),
         [] { return dictOf({{"", plist_new_bool(1)}}); }},
        {"an empty string, and <string/>", plistlibDocument("<array><string></string><string/></array>"),
         [] { return arrayOf({plist_new_string(""), plist_new_string("")}); }},
        {"entities, character references and a raw >",
         plistlibDocument("<string>a&lt;b&gt;&amp;c &gt; d > e ]]&gt; &#233;&#x1F600;&quot;&apos;</string>"),
         [] { return plist_new_string("a<b>&c > d > e ]]> \xc3\xa9\xf0\x9f\x98\x80\"'"); }},
        {"character data beside text", plistlibDocument("<string>a<![CDATA[<b> & ]]>c<!-- no -->d</string>"),
         [] { return plist_new_string("a<b> & cd"); }},
        {"base64 with line breaks", plistlibDocument(base64WithBreaks),
         [&] { return plist_new_data(hundredBytes.constData(), uint64_t(hundredBytes.size())); }},
        {"big integers",
         plistlibDocument("<array><integer>9223372036854775807</integer><integer>-9223372036854775808</integer>"
                          "<integer>0x7fffffffffffffff</integer><integer> +42 </integer><integer>0</integer></array>"),
         [] {
             return arrayOf({plist_new_uint(uint64_t(std::numeric_limits<qint64>::max())),
                             plist_new_uint(uint64_t(std::numeric_limits<qint64>::min())),
                             plist_new_uint(uint64_t(std::numeric_limits<qint64>::max())), plist_new_uint(42),
                             plist_new_uint(0)});
         }},
        {"reals",
         plistlibDocument("<array><real>0.1</real><real>-2.5e-300</real><real>inf</real><real>3</real></array>"),
         [] {
             return arrayOf({plist_new_real(0.1), plist_new_real(-2.5e-300),
                             plist_new_real(std::numeric_limits<double>::infinity()), plist_new_real(3)});
         }},
        {"dates", plistlibDocument("<array><date>2024-02-29T23:59:58Z</date><date>2001-01-01T00:00:00Z</date></array>"),
         [&] { return arrayOf({plist_new_date(int32_t(leapDay), 0), plist_new_date(0, 0)}); }},
        {"Booleans and nesting",
         plistlibDocument("<dict><key>a</key><array><true/><false/><array/><dict/></array><key>b</key><dict>"
                          "<key>c</key><integer>1</integer></dict></dict>"),
         [] {
             return dictOf({{"a", arrayOf({plist_new_bool(1), plist_new_bool(0), plist_new_array(), plist_new_dict()})},
                            {"b", dictOf({{"c", plist_new_uint(1)}})}});
         }},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + plistlibDocument(wideXml), wideTree},
        {"UTF-16, little-endian, with its mark", utf16(utf16Document, QSysInfo::LittleEndian, true), wideTree},
        {"UTF-16, big-endian, with its mark", utf16(utf16Document, QSysInfo::BigEndian, true), wideTree},
        {"UTF-16 declared, without a mark", utf16(utf16Document, QSysInfo::LittleEndian, false), wideTree},
        {"UTF-16 declared in UTF-8 bytes", plistlibDocument(wideXml).replace("UTF-8", "UTF-16"), wideTree},
        {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>caf\xe9</string></plist>",
         [] { return plist_new_string("caf\xc3\xa9"); }},
        {"white space before the declaration", " \n\t" + plistlibDocument(wideXml), wideTree},
        {"XML version 1.1", plistlibDocument(wideXml).replace("version=\"1.0\"", "version=\"1.1\""), wideTree},
        {"bytes after the end", plistlibDocument(wideXml) + "\0\xff</plist><array>" + QByteArray(3, '\0'), wideTree},
        {"no <plist> around the value", wideXml, wideTree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plist_t tree = c.tree();
        const std::optional<QVariant> binary = Plist::parse(TestSupport::encodePlist(tree, true));
        plist_free(tree);
        ASSERT_TRUE(binary);
        const std::optional<QVariant> xml = Plist::parse(c.xml);
        EXPECT_TRUE(xml);
        if (xml) {
            EXPECT_TRUE(*xml == *binary) << xml->toString().toStdString() << " | " << binary->toString().toStdString();
        }
    }

    // libplist hands out a binary integer's bits only, so one above the
    // signed range is checked on its own: it reads as the number written.
    const std::optional<QVariant> largest = Plist::parse(plistlibDocument("<integer>18446744073709551615</integer>"));
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->typeId(), QMetaType::ULongLong);
    EXPECT_EQ(largest->toULongLong(), std::numeric_limits<quint64>::max());
}

// What no property list holds, or holds otherwise: unreadable. An element with
// more attributes than a list's ever carry is refused before the tokenizer
// reads it, whose own check of them is quadratic (200,000 on <plist> held a
// scan for most of a minute).
TEST(Plist, XmlListsThatAreNotPropertyListsAreUnreadable)
{
    QByteArray manyAttributes;
    for (int i = 0; i < PlistXml::maxAttributes + 1; ++i)
        manyAttributes += " a" + QByteArray::number(i) + "=\"1\"";
    const QByteArray quotedEquals = "<plist a=\"" + QByteArray("=").repeated(100) + "\"><true/></plist>";
    const QString lonelySurrogate = QStringLiteral("<plist><string>") + QChar(0xD800) + QStringLiteral("</string></plist>");
    const QByteArray halfACharacter = utf16(lonelySurrogate, QSysInfo::LittleEndian, true);
    struct Case {
        const char* what;
        QByteArray xml;
    };
    const Case cases[] = {
        {"too many attributes", plistlibDocument("<true/>").replace("<plist", "<plist" + manyAttributes)},
        {"too many attributes on an inner element", plistlibDocument("<array" + manyAttributes + "/>")},
        {"an empty list", plistlibDocument("")},
        {"two values", plistlibDocument("<true/><false/>")},
        {"a key without its value", plistlibDocument("<dict><key>a</key></dict>")},
        {"a value without its key", plistlibDocument("<dict><string>a</string></dict>")},
        {"two keys in a row", plistlibDocument("<dict><key>a</key><key>b</key><true/></dict>")},
        {"a key in an array", plistlibDocument("<array><key>a</key></array>")},
        {"an element of no property list", plistlibDocument("<array><uid>1</uid></array>")},
        {"an element inside a text", plistlibDocument("<string>a<true/></string>")},
        {"a <plist> inside the list", plistlibDocument("<array><plist/></array>")},
        {"an integer that is none", plistlibDocument("<integer>12a</integer>")},
        {"an integer beyond 64 bits", plistlibDocument("<integer>18446744073709551616</integer>")},
        {"a negative number beyond 64 bits", plistlibDocument("<integer>-9223372036854775809</integer>")},
        {"a real that is none", plistlibDocument("<real>1,5</real>")},
        {"a date without its zone", plistlibDocument("<date>2024-02-29T23:59:58</date>")},
        {"a date that is none", plistlibDocument("<date>2023-02-29T23:59:58Z</date>")},
        {"data that is not base64", plistlibDocument("<data>AAE*</data>")},
        {"UTF-8 that is not", "<plist><string>\xff</string></plist>"},
        {"UTF-16 with half a character", halfACharacter},
        {"an encoding nobody knows", "<?xml version=\"1.0\" encoding=\"x-none\"?><plist><true/></plist>"},
        {"a declaration that never ends", "<?xml version=\"1.0\" <plist><true/></plist>"},
        {"a root that never ends", plistlibDocument("<array>").chopped(9)},
        {"an end tag with no start", "</plist><plist><true/></plist>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Plist::parse(c.xml));
    }
    // An '=' inside a quoted value is no attribute.
    EXPECT_TRUE(Plist::parse(quotedEquals));
}

// Reading a large list stops when the application quits.
TEST(Plist, AListIsNotReadWhileTheApplicationQuits)
{
    const QByteArray list = TestSupport::integersPlist(20'000, false);
    ASSERT_TRUE(Plist::parse(list));
    StopRequest::raise();
    EXPECT_FALSE(Plist::parse(list));
    StopRequest::resetForTesting();
}
