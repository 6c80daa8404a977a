#include "platform/Plist.h"
#include "platform/PlistXml.h"
#include "fixtures/TestSupport.h"
#include "walk/StopRequest.h"

#include <QDateTime>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

QString describe(const QVariant& value)
{
    if (!value.isValid())
        return QStringLiteral("(null)");
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(value.typeName()), value.toString());
}

// Whether a tree read is the one expected, kind for kind: QVariant's own
// comparison takes 1 for true and an integer for a real, and no NaN for itself.
::testing::AssertionResult sameTree(const QVariant& read, const QVariant& expected, const QString& at = QStringLiteral("/"))
{
    const auto differ = [&](const QString& what) {
        return ::testing::AssertionFailure() << "at " << at.toStdString() << ": " << what.toStdString() << ": read "
                                             << describe(read).toStdString() << ", expected "
                                             << describe(expected).toStdString();
    };
    if (read.typeId() != expected.typeId())
        return differ(QStringLiteral("another kind"));
    switch (read.typeId()) {
    case QMetaType::UnknownType: return ::testing::AssertionSuccess();
    case QMetaType::QVariantList: {
        const QVariantList a = read.toList(), b = expected.toList();
        if (a.size() != b.size())
            return differ(QStringLiteral("%1 items, not %2").arg(a.size()).arg(b.size()));
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (auto same = sameTree(a[i], b[i], at + QString::number(i) + u'/'); !same)
                return same;
        }
        return ::testing::AssertionSuccess();
    }
    case QMetaType::QVariantMap: {
        const QVariantMap a = read.toMap(), b = expected.toMap();
        if (a.keys() != b.keys())
            return differ(QStringLiteral("keys %1, not %2").arg(a.keys().join(u','), b.keys().join(u',')));
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (auto same = sameTree(it.value(), b.value(it.key()), at + it.key() + u'/'); !same)
                return same;
        }
        return ::testing::AssertionSuccess();
    }
    case QMetaType::Double: {
        const double a = read.toDouble(), b = expected.toDouble();
        return a == b || (std::isnan(a) && std::isnan(b)) ? ::testing::AssertionSuccess() : differ(QStringLiteral("reals"));
    }
    case QMetaType::QDateTime: {
        const QDateTime a = read.toDateTime(), b = expected.toDateTime();
        return a.timeSpec() == Qt::UTC && a == b ? ::testing::AssertionSuccess() : differ(QStringLiteral("dates"));
    }
    default: return read == expected ? ::testing::AssertionSuccess() : differ(QStringLiteral("values"));
    }
}

QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

}

// Our writer's lists, XML and binary, read back as the tree written, kind for
// kind: dates outside 1932-2069 and before 2001 with a fraction (libplist
// kept a binary date's seconds in 32 bits), integers at both ends of their
// range, a leading U+FEFF (libplist dropped it from binary texts), infinite
// reals.
TEST(Plist, XmlAndBinaryReadAlike)
{
    const QVariantMap tree{
        {"CFBundleIdentifier", "com.example.a"},
        {QString(QChar(0xFEFF)) + "CFBundleIdentifier", "com.example.b"},
        {"Wide", QString::fromUtf8("é 東京 😀 <&>")},
        {"Integers", QVariantList{qint64(0), qint64(42), qint64(70000), qint64(1) << 40, qint64(-1),
                                  std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                                  std::numeric_limits<quint64>::max()}},
        {"Reals", QVariantList{0.1, -2.5e-300, infinity, -infinity, notANumber}},
        {"Flags", QVariantList{true, false}},
        {"Data", QVariantList{QByteArray("\x00\x01\xff", 3), QByteArray()}},
        {"Dates", QVariantList{utc(2001, 1, 2), utc(1900, 1, 1), utc(2100, 6, 1, 12, 0, 0, 500),
                               utc(1999, 12, 31, 23, 59, 59, 250), utc(9999, 12, 31, 23, 59, 59)}},
        {"Nested", QVariantList{QVariantMap{{"a", QVariantList{}}}, QVariantMap{}, QVariantList{QVariantList{"x"}}}},
    };
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "XML");
        TestSupport::ScratchDir dir;
        TestSupport::writePlist(dir("Info.plist"), tree, binary);
        EXPECT_TRUE(sameTree(Plist::readDictionary(dir("Info.plist")), tree));
    }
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

namespace {

// A binary array object naming the objects given, references of two bytes.
QByteArray arrayObject(const std::vector<int>& refs)
{
    QByteArray bytes(1, char(0xA0 | refs.size()));
    for (const int ref : refs)
        bytes.append(char(ref >> 8)).append(char(ref & 0xff));
    return bytes;
}

// A binary list whose root names a chain of `levels` arrays twice: directly,
// and from the end of a second chain of `levels` arrays, so the first chain,
// built once, lies 2 * levels deep in the tree.
QByteArray chainNamedDeepPlist(int levels)
{
    // 0: the root; 1 to levels: the first chain; levels + 1 to 2 * levels: the second.
    QByteArray objects;
    std::vector<std::uint64_t> offsets;
    const auto add = [&](const std::vector<int>& refs) {
        offsets.push_back(8 + std::uint64_t(objects.size()));
        objects += arrayObject(refs);
    };
    add({1, levels + 1});
    for (int i = 1; i <= 2 * levels; ++i) {
        if (i == levels)
            add({}); // the end of the first chain
        else if (i == 2 * levels)
            add({1}); // the end of the second names the first
        else
            add({i + 1});
    }
    return TestSupport::assembleBinaryPlist(objects, offsets, 2);
}

}

// 100,000 nested arrays overflowed the stack, in the conversion (XML) or
// inside libplist (binary). Lists nested past the bound are refused before
// anything is built, also where a shared container is named deep inside the
// tree, while a list nested as deep as a real one still reads.
TEST(Plist, NestingIsBoundedBeforeAnythingIsBuilt)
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
        {"binary, 40 levels of arrays naming the next twice", TestSupport::sharedReferencesPlist(40, 2), 40},
        {"binary, a chain of 60 built once, named 60 levels deep", chainNamedDeepPlist(60), 121},
        {"binary, a chain of 70 built once, named 70 levels deep", chainNamedDeepPlist(70), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QVariant> value = Plist::parse(c.bytes);
        ASSERT_EQ(value.has_value(), c.depth > 0);
        if (!value)
            continue;
        // What reads is the whole list, as deep as it was written: the last
        // item of each array leads deepest.
        QVariant inner = value->typeId() == QMetaType::QVariantMap ? value->toMap().value("Nested") : *value;
        int depth = 0;
        while (inner.typeId() == QMetaType::QVariantList) {
            ++depth;
            const QVariantList list = inner.toList();
            inner = list.value(list.size() - 1);
        }
        EXPECT_EQ(depth, c.depth);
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

// A binary list whose objects overlap: a run of bytes, `marker` each, in
// which an object starts at each of the first `objects` bytes, all named by
// the root array. The marker makes each an array or data of 14 entries or
// bytes, so the tree would hold 14 times what the list has; the arrays name
// object 0xAE (the marker's byte), which is true.
QByteArray overlappingObjectsPlist(char marker, int objects)
{
    QByteArray bytes = QByteArray("\xAF\x10", 2) + char(objects);
    for (int i = 1; i <= objects; ++i)
        bytes += char(i);
    const std::uint64_t run = 8 + std::uint64_t(bytes.size());
    bytes += QByteArray(objects + 14, marker);
    std::vector<std::uint64_t> offsets{8};
    for (int i = 1; i <= 0xAE; ++i)
        offsets.push_back(run + std::uint64_t(std::min(i, objects) - 1));
    offsets[0xAE] = 8 + std::uint64_t(bytes.size());
    bytes += '\x09';
    return TestSupport::assembleBinaryPlist(bytes, offsets, 1);
}

}

// Lists made to sink a scan, and large but honest ones. A quoted "[" in a
// DOCTYPE made the check before libplist skip to a "]>" in a comment while
// libplist built 200,000 levels and crashed freeing them; objects that
// overlap in the list could make a tree many times the list's size.
TEST(Plist, HostileListsAreUnreadableAndHonestOnesReadWhole)
{
    const QByteArray quotedBracket = "<!DOCTYPE plist \"[\">";
    const QByteArray quotedBracketWellFormed = "<!DOCTYPE plist SYSTEM \"[\">";
    const QByteArray appleDoctype =
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";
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
        {"binary, a cycle", cyclicPlist(), std::nullopt},
        {"binary, 160 data objects that overlap", overlappingObjectsPlist('\x4E', 160), std::nullopt},
        {"binary, 160 arrays that overlap", overlappingObjectsPlist('\xAE', 160), std::nullopt},
        {"binary, 10 arrays that overlap, holding less than the list's size", overlappingObjectsPlist('\xAE', 10),
         QVariantList(10, QVariantList(14, true))},
        {"binary, 200,000 elements", TestSupport::integersPlist(200'000, true), integers(200'000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QVariant> value = Plist::parse(c.bytes);
        ASSERT_EQ(value.has_value(), c.expected.has_value());
        if (value) {
            EXPECT_TRUE(sameTree(*value, *c.expected));
        }
    }
}

namespace {

// Each level of a list read from sharedReferencesPlist: `references` items,
// all one list built once, down to `references` times true.
::testing::AssertionResult sharedLevels(const QVariant& root, int levels, int references)
{
    QVariant level = root;
    for (int i = 0; i < levels; ++i) {
        const QVariantList items = level.toList();
        if (items.size() != references)
            return ::testing::AssertionFailure() << "level " << i << " holds " << items.size() << " items";
        if (i + 1 == levels)
            return sameTree(level, QVariantList(references, true));
        for (const QVariant& item : items) {
            if (item.typeId() != QMetaType::QVariantList || item.toList().constData() != items[0].toList().constData())
                return ::testing::AssertionFailure() << "level " << i << " holds an item built again";
        }
        level = items[0];
    }
    return ::testing::AssertionSuccess();
}

}

// libplist copied every reference: the 358 bytes plistlib writes for
// [[[True] * 100] * 100] * 100 took a second and 135 MB, a list of 2 KB 210 MB,
// one 3 MB data object named 2,000 times gigabytes. An object named from many
// places is built once and shared, so each reads whole.
TEST(Plist, AnObjectNamedFromManyPlacesIsBuiltOnce)
{
    // As plistlib writes [[[True] * 100] * 100] * 100.
    const QByteArray plistlibHundreds = QByteArray::fromHex(
        "62706c6973743030af10640101010101010101010101010101010101010101010101010101010101010101010101010101010101"
        "01010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101"
        "01010101010101af1064020202020202020202020202020202020202020202020202020202020202020202020202020202020202"
        "02020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202"
        "020202020202af106403030303030303030303030303030303030303030303030303030303030303030303030303030303030303"
        "03030303030303030303030303030303030303030303030303030303030303030303030303030303030303030303030303030303"
        "0303030303090008006f00d6013d000000000000020100000000000000040000000000000000000000000000013e");
    ASSERT_EQ(plistlibHundreds.size(), 358);
    ASSERT_EQ(TestSupport::sharedReferencesPlist(3, 100), plistlibHundreds);
    const std::optional<QVariant> hundreds = Plist::parse(plistlibHundreds);
    ASSERT_TRUE(hundreds);
    EXPECT_TRUE(sharedLevels(*hundreds, 3, 100));

    // 2,143 bytes, 100^20 values when every reference is copied.
    const QByteArray twenty = TestSupport::sharedReferencesPlist(20, 100);
    ASSERT_EQ(twenty.size(), 2143);
    const std::optional<QVariant> twentyLevels = Plist::parse(twenty);
    ASSERT_TRUE(twentyLevels);
    EXPECT_TRUE(sharedLevels(*twentyLevels, 20, 100));

    using TestSupport::SharedObject;
    for (const SharedObject kind : {SharedObject::data, SharedObject::text}) {
        SCOPED_TRACE(kind == SharedObject::data ? "data" : "text");
        const std::optional<QVariant> value = Plist::parse(TestSupport::sharedObjectPlist(kind, 3'000'000, 2000));
        ASSERT_TRUE(value);
        const QVariantList items = value->toList();
        ASSERT_EQ(items.size(), 2000);
        const QVariant expected = kind == SharedObject::data ? QVariant(QByteArray(3'000'000, 'x'))
                                                             : QVariant(QString(3'000'000, u'x'));
        EXPECT_TRUE(sameTree(items.first(), expected));
        for (const QVariant& item : items) {
            const void* bytes = kind == SharedObject::data ? static_cast<const void*>(item.toByteArray().constData())
                                                           : static_cast<const void*>(item.toString().constData());
            const void* first = kind == SharedObject::data ? static_cast<const void*>(items[0].toByteArray().constData())
                                                           : static_cast<const void*>(items[0].toString().constData());
            ASSERT_EQ(bytes, first) << "an item read again";
        }
    }
}

namespace {

// A list as Python's plistlib writes it, around the XML of its value.
QByteArray plistlibDocument(const QByteArray& value, const QByteArray& tail = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           + value + "\n</plist>\n" + tail;
}

// {"id": "com.example.app", "v": <value>}, the value's XML given.
QByteArray xmlWithV(const QByteArray& value)
{
    return plistlibDocument("<dict><key>id</key><string>com.example.app</string><key>v</key>" + value + "</dict>");
}

// The same as a binary list, the value's object given: as plistlib writes it
// where plistlib writes that object.
QByteArray binaryWithV(const QByteArray& object)
{
    const QByteArray objects = QByteArray::fromHex("d2010203045269645176") + "\x5f\x10\x0f" "com.example.app" + object;
    return TestSupport::assembleBinaryPlist(objects, {8, 13, 16, 18, 36}, 1);
}

const QVariantMap app{{"id", "com.example.app"}};

QVariantMap appWithV(const QVariant& value)
{
    QVariantMap map = app;
    map.insert("v", value);
    return map;
}

}

// The lists of the differential pass against Python's plistlib, each read as
// plistlib reads it, or, where a row names what plistlib reads, otherwise by
// our rules: a value that cannot be held is unreadable alone (absent from its
// dictionary, a null item in its array), and the list is still read. One such
// value used to sink the list: an app whose Info.plist held +infinity lost its
// identifier. libplist also dropped a binary text's leading U+FEFF and an
// unpaired surrogate, and cut binary dates to 32 bits.
TEST(Plist, ListsReadAsPlistlibReadsThemOrWithTheOddValueAloneUnreadable)
{
    const qint64 int64Min = std::numeric_limits<qint64>::min();
    const qint64 int64Max = std::numeric_limits<qint64>::max();
    struct Row {
        const char* what;
        QByteArray bytes;
        std::optional<QVariant> read; // nothing: unreadable
        const char* plistlib = nullptr; // what plistlib reads, where it reads otherwise
    };
    const Row rows[] = {
        // XML.
        {"XML reals as Core Foundation and plistlib write them, and beyond a double's range",
         plistlibDocument("<array><real>+infinity</real><real>-infinity</real><real>Infinity</real><real>inf</real>"
                          "<real>-INF</real><real>nan</real><real>NaN</real><real>1e400</real><real>-1e400</real>"
                          "<real>1e-400</real><real>0.1</real><real>-2.5e-300</real><real>3</real><real>.5</real>"
                          "<real>5.</real><real> +1E+3 </real></array>"),
         QVariantList{infinity, -infinity, infinity, infinity, -infinity, notANumber, notANumber, infinity, -infinity, 0.0, 0.1,
                      -2.5e-300, 3.0, 0.5, 5.0, 1000.0}},
        {"XML integers at the ends of 64 bits",
         plistlibDocument("<array><integer>18446744073709551615</integer><integer>-9223372036854775808</integer>"
                          "<integer>0x7fffffffffffffff</integer><integer>0XFF</integer><integer>+42</integer>"
                          "<integer>007</integer></array>"),
         QVariantList{std::numeric_limits<quint64>::max(), int64Min, int64Max, qint64(255), qint64(42), qint64(7)}},
        {"XML integer beyond 64 bits", xmlWithV("<integer>18446744073709551616</integer>"), app,
         "{'id': 'com.example.app', 'v': 18446744073709551616}"},
        {"XML negative integer beyond 64 bits", xmlWithV("<integer>-9223372036854775809</integer>"), app,
         "{'id': 'com.example.app', 'v': -9223372036854775809}"},
        {"XML base64 as binascii reads it",
         plistlibDocument("<array><data>AAAA*</data><data>AA==AA</data><data>AB=C=D</data>"
                          "<data>\n\tAAEC\n\tAw==\n</data><data></data></array>"),
         QVariantList{QByteArray(3, '\0'), QByteArray(1, '\0'), QByteArray("\x00\x10", 2),
                      QByteArray("\x00\x01\x02\x03", 4), QByteArray()}},
        {"XML base64 that leaves a group unfinished", xmlWithV("<data>A</data>"), app, "refuses (binascii.Error)"},
        {"XML real that is none", xmlWithV("<real>1,5</real>"), app, "refuses (ValueError)"},
        {"XML integer that is none", xmlWithV("<integer>12a</integer>"), app, "refuses (ValueError)"},
        {"XML date that is none", xmlWithV("<date>2023-02-29T23:59:58Z</date>"), app, "refuses (ValueError)"},
        {"XML date without its zone", xmlWithV("<date>2024-02-29T23:59:58</date>"), app, "refuses (AttributeError)"},
        {"XML dates shortened, and text after the Z",
         plistlibDocument("<array><date>2024-02-29Z</date><date>2024-02-29T23Z</date><date>2024-02-29T23:59Z</date>"
                          "<date>2024-02-29T23:59:58Zjunk</date></array>"),
         QVariantList{utc(2024, 2, 29), utc(2024, 2, 29, 23), utc(2024, 2, 29, 23, 59), utc(2024, 2, 29, 23, 59, 58)}},
        {"XML date with a fraction", plistlibDocument("<date>1999-12-31T23:59:59.25Z</date>"),
         utc(1999, 12, 31, 23, 59, 59, 250), "refuses (AttributeError)"},
        {"XML key whose later value is unreadable",
         plistlibDocument("<dict><key>id</key><string>com.example.app</string><key>id</key><real>x</real></dict>"),
         QVariantMap{}, "refuses (ValueError)"},
        {"XML root value that is unreadable", plistlibDocument("<real>x</real>"), std::nullopt},
        {"XML text after the root element", plistlibDocument("<true/>", "junk</plist><array>"), true,
         "refuses (ExpatError)"},
        {"XML NUL in a text (not well-formed)", plistlibDocument(QByteArray("<string>a\0b</string>", 20)), std::nullopt},

        // Binary, as plistlib writes it.
        {"binary, every kind",
         QByteArray::fromHex(
             "62706c6973743030df10110102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20212255617272617955"
             "617363696954646174615464617465546469637455656d7074795166526931526932526934526938536d6178536d696e536e6567"
             "547265616c51745477696465a05474657874430001ff3341c5c8a8ff000000d04008100111012c12000111701300000100000000"
             "00140000000000000000ffffffffffffffff13800000000000000013ffffffffffffffff233fb999999999999a096400e96771d8"
             "3dde00082d33393e43484e505356595c6064686d6f74757a7e8788898a8c8f949daeb7c0c9ca0000000000000101000000000000"
             "0023000000000000000000000000000000d3"),
         QVariantMap{{"array", QVariantList{}},
                     {"ascii", "text"},
                     {"data", QByteArray("\x00\x01\xff", 3)},
                     {"date", utc(2024, 2, 29, 23, 59, 58)},
                     {"dict", QVariantMap{}},
                     {"empty", QByteArray()},
                     {"f", false},
                     {"i1", qint64(1)},
                     {"i2", qint64(300)},
                     {"i4", qint64(70000)},
                     {"i8", qint64(1) << 40},
                     {"max", std::numeric_limits<quint64>::max()},
                     {"min", int64Min},
                     {"neg", qint64(-1)},
                     {"real", 0.1},
                     {"t", true},
                     {"wide", QString::fromUtf8("é東😀")}}},
        {"binary, a key with a leading U+FEFF beside the same key without",
         QByteArray::fromHex(
             "62706c6973743030d2010203045f1012434642756e646c654964656e7469666965726f1013feff0043004600420075006e006400"
             "6c0065004900640065006e0074006900660069006500725f1011636f6d2e6578616d706c652e72696768745f1011636f6d2e6578"
             "616d706c652e77726f6e67080d224b5f0000000000000101000000000000000500000000000000000000000000000073"),
         QVariantMap{{"CFBundleIdentifier", "com.example.right"},
                     {QString(QChar(0xFEFF)) + "CFBundleIdentifier", "com.example.wrong"}}},
        {"binary, dates outside 1932-2069, and before 2001 with a fraction",
         QByteArray::fromHex(
             "62706c6973743030a70102030405060733c1e7bf48e00000003341e75fc93800000033c17e28500c00000033c22d63c37f000000"
             "33424d62d23c7f800033c1e00000002000003341dffa05e0000000081019222b343d460000000000000101000000000000000800"
             "00000000000000000000000000004f"),
         QVariantList{utc(1900, 1, 1), utc(2100, 6, 1, 12), utc(1999, 12, 31, 23, 59, 59, 250), utc(1, 1, 1),
                      utc(9999, 12, 31, 23, 59, 59), utc(1932, 12, 13, 20, 45, 51), utc(2069, 1, 1)}},
        {"binary, UID", binaryWithV("\x80\x05"), app, "{'id': 'com.example.app', 'v': UID(5)}"},
        {"binary, a text holding U+0000", binaryWithV(QByteArray("\x53\x61\x00\x62", 4)), app,
         "{'id': 'com.example.app', 'v': 'a\\x00b'}"},
        {"binary, a UTF-16 text holding U+0000", binaryWithV(QByteArray("\x62\x00\xe9\x00\x00", 5)), app,
         "{'id': 'com.example.app', 'v': 'é\\x00'}"},
        {"binary, shared references", TestSupport::sharedReferencesPlist(2, 3),
         QVariantList(3, QVariantList(3, true))},

        // Binary, as plistlib reads it.
        {"binary, offsets of 3 bytes, references of 9",
         QByteArray::fromHex(
             "62706c6973743030d2000000000000000001000000000000000002000000000000000003000000000000000004526964516e5f10"
             "0f636f6d2e6578616d706c652e617070100700000800002d00003000003200004400000000000003090000000000000005000000"
             "00000000000000000000000046"),
         QVariantMap{{"id", "com.example.app"}, {"n", qint64(7)}}},
        {"binary, a real of 32 bits", binaryWithV(QByteArray("\x22\x3f\xc0\x00\x00", 5)), appWithV(1.5)},
        {"binary, an integer of 32 bytes", binaryWithV("\x15" + QByteArray(31, '\0') + "\x05"), appWithV(qint64(5))},
        {"binary, null", binaryWithV(QByteArray(1, '\0')), app, "{'id': 'com.example.app', 'v': None}"},
        {"binary, fill", binaryWithV("\x0f"), app, "{'id': 'com.example.app', 'v': b''}"},
        {"binary, an integer of 2^64", binaryWithV("\x14" + QByteArray(7, '\0') + "\x01" + QByteArray(8, '\0')), app,
         "{'id': 'com.example.app', 'v': 18446744073709551616}"},
        {"binary, an integer of -2^63 - 1", binaryWithV("\x14" + QByteArray(8, '\xff') + "\x7f" + QByteArray(7, '\xff')),
         app, "{'id': 'com.example.app', 'v': -9223372036854775809}"},
        {"binary, a key that is no text",
         QByteArray::fromHex("62706c6973743030d201020304100152696451795f100f636f6d2e6578616d706c652e617070080d0f12140000"
                             "0000000001010000000000000005000000000000000000000000000000"
                             "26"),
         app, "{1: 'y', 'id': 'com.example.app'}"},
        {"binary, null and a UID in an array",
         QByteArray::fromHex("62706c6973743030a30102030080015161080c0d0f0000000000000101000000000000000400000000000000"
                             "0000000000000000"
                             "11"),
         QVariantList{QVariant(), QVariant(), "a"}, "[None, UID(1), 'a']"},
        {"binary, an unpaired surrogate", binaryWithV(QByteArray("\x63\x00\x61\xd8\x00\x00\x62", 7)), app,
         "refuses (UnicodeDecodeError)"},
        {"binary, an ASCII text that is not", binaryWithV("\x54\x63\x61\x66\xe9"), app, "refuses (UnicodeDecodeError)"},
        {"binary, a set", binaryWithV("\xc1\x03"), app, "refuses"},
        {"binary, a real of 16 bits", binaryWithV(QByteArray("\x21\x3c\x00", 3)), app, "refuses"},
        {"binary, a date that is NaN", binaryWithV(QByteArray::fromHex("337ff8000000000000")), app, "refuses (ValueError)"},
        {"binary, a date past the year 9999", binaryWithV(QByteArray::fromHex("334415af1d78b58c40")), app,
         "refuses (OverflowError)"},
        {"binary, a reference to no object",
         QByteArray::fromHex("62706c6973743030d20102030952696451765f100f636f6d2e6578616d706c652e617070080d101200000000"
                             "00000101000000000000000400000000000000000000000000000024"),
         app, "refuses (IndexError)"},
        {"binary, an array inside itself",
         QByteArray::fromHex("62706c6973743030a101a100080a000000000000010100000000000000020000000000000000000000000000000c"),
         std::nullopt, "[[[...]]], a list inside itself"},
        {"binary, a root of null",
         QByteArray::fromHex("62706c697374303000080000000000000101000000000000000100000000000000000000000000000009"),
         std::nullopt, "None"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.what) + (row.plistlib ? std::string(", where plistlib reads ") + row.plistlib : ""));
        const std::optional<QVariant> read = Plist::parse(row.bytes);
        ASSERT_EQ(read.has_value(), row.read.has_value());
        if (read) {
            EXPECT_TRUE(sameTree(*read, *row.read));
        }
    }
}

namespace {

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

}

// The shapes that writers other than libplist write (an empty key written as
// <key></key> was refused, so an app's identifier was never learned and its
// data was offered as leftovers; a UTF-16 list or one with white space before
// its declaration, another XML version or bytes after its end was refused
// too) read as the values written, and as the binary form of those values.
TEST(Plist, XmlListsAsWritersWriteThemReadAsTheirValues)
{
    const QByteArray base64WithBreaks = "<data>\n"
                                        "\tAAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEy\n"
                                        "\tMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiYw==\n"
                                        "\t</data>";
    QByteArray hundredBytes;
    for (int i = 0; i < 100; ++i)
        hundredBytes += char(i);
    const QString wide = QString::fromUtf8("é 東京 😀 <&>");
    const QByteArray wideXml =
        "<dict><key>Name</key><string>" + wide.toUtf8().replace("&", "&amp;").replace("<", "&lt;") + "</string></dict>";
    const QVariantMap wideTree{{"Name", wide}};
    const QString utf16Document = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<plist version=\"1.0\">")
                                  + QString::fromUtf8(wideXml) + QStringLiteral("</plist>\n");
    struct Case {
        const char* what;
        QByteArray xml;
        QVariant tree;
    };
    const Case cases[] = {
        {"an empty key, as <key></key>",
         plistlibDocument("<dict>\n\t<key></key>\n\t<dict>\n\t\t<key>CFBundleIdentifier</key>\n"
                          "\t\t<string>com.example.a</string>\n\t</dict>\n</dict>"),
         QVariantMap{{"", QVariantMap{{"CFBundleIdentifier", "com.example.a"}}}}},
        {"an empty key, as <key/>", plistlibDocument("<dict><key/><true/></dict>"), QVariantMap{{"", true}}},
        {"an empty string, and <string/>", plistlibDocument("<array><string></string><string/></array>"),
         QVariantList{"", ""}},
        {"entities, character references and a raw >",
         plistlibDocument("<string>a&lt;b&gt;&amp;c &gt; d > e ]]&gt; &#233;&#x1F600;&quot;&apos;</string>"),
         QString::fromUtf8("a<b>&c > d > e ]]> é😀\"'")},
        {"character data beside text", plistlibDocument("<string>a<![CDATA[<b> & ]]>c<!-- no -->d</string>"),
         "a<b> & cd"},
        {"base64 with line breaks", plistlibDocument(base64WithBreaks), hundredBytes},
        {"dates", plistlibDocument("<array><date>2024-02-29T23:59:58Z</date><date>2001-01-01T00:00:00Z</date></array>"),
         QVariantList{utc(2024, 2, 29, 23, 59, 58), utc(2001, 1, 1)}},
        {"Booleans and nesting",
         plistlibDocument("<dict><key>a</key><array><true/><false/><array/><dict/></array><key>b</key><dict>"
                          "<key>c</key><integer>1</integer></dict></dict>"),
         QVariantMap{{"a", QVariantList{true, false, QVariantList{}, QVariantMap{}}},
                     {"b", QVariantMap{{"c", qint64(1)}}}}},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + plistlibDocument(wideXml), wideTree},
        {"UTF-16, little-endian, with its mark", utf16(utf16Document, QSysInfo::LittleEndian, true), wideTree},
        {"UTF-16, big-endian, with its mark", utf16(utf16Document, QSysInfo::BigEndian, true), wideTree},
        {"UTF-16 declared, without a mark", utf16(utf16Document, QSysInfo::LittleEndian, false), wideTree},
        {"UTF-16 declared in UTF-8 bytes", plistlibDocument(wideXml).replace("UTF-8", "UTF-16"), wideTree},
        {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>caf\xe9</string></plist>",
         QString::fromUtf8("café")},
        {"white space before the declaration", " \n\t" + plistlibDocument(wideXml), wideTree},
        {"XML version 1.1", plistlibDocument(wideXml).replace("version=\"1.0\"", "version=\"1.1\""), wideTree},
        {"bytes after the end", plistlibDocument(wideXml) + "\0\xff</plist><array>" + QByteArray(3, '\0'), wideTree},
        {"no <plist> around the value", wideXml, wideTree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QVariant> xml = Plist::parse(c.xml);
        ASSERT_TRUE(xml);
        EXPECT_TRUE(sameTree(*xml, c.tree));
        const std::optional<QVariant> binary = Plist::parse(TestSupport::encodePlist(c.tree, true));
        ASSERT_TRUE(binary);
        EXPECT_TRUE(sameTree(*binary, c.tree));
    }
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
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "XML");
        const QByteArray list = TestSupport::integersPlist(20'000, binary);
        ASSERT_TRUE(Plist::parse(list));
        StopRequest::raise();
        EXPECT_FALSE(Plist::parse(list));
        StopRequest::resetForTesting();
    }
}
