/*
 * Tests VirtualMachines::scan over a scratch home holding machine folders where Parallels, VMware,
 * VirtualBox and UTM keep them; the first argument says whether UTM's sandbox container may be
 * read.
 */
#include "fixtures/TestSupport.h"
#include "model/L10n.h"
#include "probes/VirtualMachines.h"

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

struct VMHome {
    ScratchDir home;
    // Ubuntu.PVM with its upper-case extension and the plain file notes.txt are laid out as
    // entries the scan must not offer.
    VMHome()
    {
        makeDir(home("Parallels/Windows 11.pvm"));
        makeDir(home("Parallels/Ubuntu.PVM"));
        makeDir(home("Documents/Virtual Machines.localized/Fedora.vmwarevm"));
        makeDir(home("VirtualBox VMs/Debian"));
        writeFile(home("VirtualBox VMs/notes.txt"), 10);
        makeDir(home("Library/Containers/com.utmapp.UTM/Data/Documents/Arch.utm"));
    }
};

}

TEST(VirtualMachinesTest, FindsMachinesByApplicationFolder)
{
    L10n::setItalianForTesting(false);
    VMHome fixture;
    const QList<Candidate> items = VirtualMachines::scan(true, fixture.home.path());
    // Machines come in application order, each named by its folder without the extension plus the
    // application.
    EXPECT_EQ(names(items), QStringList({"Windows 11 (Parallels)", "Fedora (VMware)", "Debian (VirtualBox)", "Arch (UTM)"}));
    ASSERT_FALSE(items.isEmpty());
    const Candidate& windows = items.first();
    EXPECT_EQ(windows.urls, QStringList{fixture.home("Parallels/Windows 11.pvm")});
    EXPECT_EQ(windows.detail, "Virtual machine with a whole operating system, apps and documents. Quit Parallels before deleting it.");
    EXPECT_EQ(windows.category, Category::virtualMachines);
    EXPECT_EQ(windows.safety, Safety::review);
    EXPECT_FALSE(windows.contentsOnly);
    // The whole bundle is removed and its size is left for later measuring.
    EXPECT_FALSE(windows.knownSize.has_value());
}

TEST(VirtualMachinesTest, WithoutFullDiskAccessTheUTMContainerIsNotRead)
{
    VMHome fixture;
    // Without full disk access the UTM machine is left out and the rest stay in the same order.
    const QList<Candidate> items = VirtualMachines::scan(false, fixture.home.path());
    EXPECT_EQ(names(items), QStringList({"Windows 11 (Parallels)", "Fedora (VMware)", "Debian (VirtualBox)"}));
}
