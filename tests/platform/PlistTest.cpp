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

}
