/*
 * Tests Attachments::scan, which offers the Mail and Messages attachment folders under a given
 * home, each as one item whose contents are removed while the folder stays. Passing false as the
 * first argument gives no items, and a folder that does not exist gives no item.
 */
#include "fixtures/TestSupport.h"
#include "model/L10n.h"
#include "probes/Attachments.h"

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {
const QString mailFolder = QStringLiteral("Library/Containers/com.apple.mail/Data/Library/Mail Downloads");
const QString messagesFolder = QStringLiteral("Library/Messages/Attachments");
}

TEST(AttachmentsTest, BothFoldersAreEmptiedNotRemoved)
{
    L10n::setItalianForTesting(false);
    ScratchDir home;
    writeFile(home(mailFolder + "/invoice.pdf"), 100);
    writeFile(home(messagesFolder + "/ab/photo.heic"), 100);

    // Mail comes first and is regenerable; Messages is review, and its detail asks the user to
    // quit Messages first.
    const QList<Candidate> items = Attachments::scan(true, home.path());
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].urls, QStringList{home(mailFolder)});
    EXPECT_EQ(items[0].name, "Mail – opened attachments");
    EXPECT_EQ(items[0].safety, Safety::regenerable);
    EXPECT_EQ(items[1].urls, QStringList{home(messagesFolder)});
    EXPECT_EQ(items[1].name, "Messages – attachments");
    EXPECT_EQ(items[1].safety, Safety::review);
    EXPECT_TRUE(items[1].detail.endsWith("Quit Messages first."));
    for (const Candidate& item : items) {
        EXPECT_TRUE(item.contentsOnly);
        EXPECT_EQ(item.category, Category::attachments);
    }
}

TEST(AttachmentsTest, OnlyExistingFoldersAndOnlyWithFullDiskAccess)
{
    ScratchDir home;
    // An empty home gives nothing even with true. With the Messages folder present, false still
    // gives nothing.
    EXPECT_TRUE(Attachments::scan(true, home.path()).isEmpty());
    makeDir(home(messagesFolder));
    EXPECT_TRUE(Attachments::scan(false, home.path()).isEmpty());
    const QList<Candidate> items = Attachments::scan(true, home.path());
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().urls, QStringList{home(messagesFolder)});
}
