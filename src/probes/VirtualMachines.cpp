/*
 * Finds virtual machines of desktop hypervisors in fixed folders under the given home and makes
 * one review item for each. scan walks a table of places through collect, adding UTM's container
 * only when full disk access is granted. makeCandidate builds each item's name and detail from the
 * path and the app name.
 */
#include "VirtualMachines.h"

#include "model/FS.h"
#include "model/L10n.h"

namespace {

struct Place {
    const char* folder;
    const char* extension; // nullptr: every folder
    const char* app;
};

void collect(const QString& home, const Place& place, QList<Candidate>& out)
{
    for (const QString& entry : FS::ownContents(FS::appending(home, QString::fromUtf8(place.folder)), false)) {
        // The extension must match exactly, case included; with no extension, every directory in
        // the folder counts, whatever its name.
        const bool fits = place.extension ? FS::pathExtension(entry) == QLatin1String(place.extension)
                                          : FS::isDirectory(entry);
        if (fits)
            out.append(VirtualMachines::makeCandidate(entry, QString::fromUtf8(place.app)));
    }
}

}

namespace VirtualMachines {

QList<Candidate> scan(bool fullDiskAccess, const QString& home)
{
    // Both the localized and plain folder names are checked, in the home and in Documents; each
    // place is listed on its own.
    static const Place places[] = {
        {"Parallels", "pvm", "Parallels"},
        {"Documents/Parallels", "pvm", "Parallels"},
        {"Virtual Machines.localized", "vmwarevm", "VMware"},
        {"Documents/Virtual Machines.localized", "vmwarevm", "VMware"},
        {"Virtual Machines", "vmwarevm", "VMware"},
        {"Documents/Virtual Machines", "vmwarevm", "VMware"},
        {"VirtualBox VMs", nullptr, "VirtualBox"},
    };
    static const Place utm = {"Library/Containers/com.utmapp.UTM/Data/Documents", "utm", "UTM"};

    QList<Candidate> candidates;
    for (const Place& place : places)
        collect(home, place, candidates);
    // UTM keeps its machines in its sandbox container, readable only with the permission.
    if (fullDiskAccess)
        collect(home, utm, candidates);
    return candidates;
}

Candidate makeCandidate(const QString& path, const QString& app)
{
    // "Win.pvm" has extension "pvm", so five characters are chopped and the name becomes "Win
    // (Parallels)"; a name without an extension stays whole.
    QString base = FS::lastComponent(path);
    const QString extension = FS::pathExtension(path);
    if (!extension.isEmpty())
        base.chop(extension.size() + 1);
    const QString name = base + QStringLiteral(" (") + app + ')';
    const QString detail = L10n::text(
        QStringLiteral("Macchina virtuale con un intero sistema operativo, app e documenti. Chiudi ") + app
            + QStringLiteral(" prima di eliminarla."),
        QStringLiteral("Virtual machine with a whole operating system, apps and documents. Quit ") + app
            + QStringLiteral(" before deleting it."));
    return Candidate({path}, name, detail, Category::virtualMachines, Safety::review);
}

}
