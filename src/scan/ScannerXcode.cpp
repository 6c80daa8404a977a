/*
 * Gathers developer-tool folders in the home directory as cleanup candidates, in a fixed order:
 * derived data, per-platform DeviceSupport folders, archives, a table of fixed paths, then Android
 * emulator disks. The fixed rows supply bilingual names and details. The shared "rebuilt
 * automatically" sentence stands alone when a row has no detail, and is appended when a row sets
 * its regen flag. Every candidate is regenerable except the emulator disks, which need review
 * because their installed apps and data are lost.
 */
#include "scan/Scanner.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "probes/DevTools.h"

namespace {

// One fixed folder, relative to home, with its Italian and English name and detail.
struct FixedRow {
    const char* path;
    const char* nameIt;
    const char* nameEn;
    const char* detailIt; // null: the regeneration sentence alone
    const char* detailEn;
    bool regen;           // the regeneration sentence follows the detail
};

// A row is offered only when its path exists. For example, the device-logs row has a detail and
// regen false, so its detail is the logs sentence alone. The XCPGDevices row appends "Rebuilt
// automatically." to its own sentence.
const FixedRow fixedRows[] = {
    {"Library/Developer/CoreSimulator/Caches", "Simulatori – cache", "Simulators – caches", nullptr, nullptr, false},
    {"Library/Developer/CoreSimulator/Temp", "Simulatori – file temporanei", "Simulators – temporary files", nullptr,
     nullptr, false},
    {"Library/Developer/Xcode/iOS Device Logs", "Xcode – log dei dispositivi", "Xcode – device logs",
     "Log raccolti dai dispositivi collegati.", "Logs collected from connected devices.", false},
    {"Library/Developer/XCPGDevices", "Xcode – dispositivi dei Playground", "Xcode – Playground devices",
     "Simulatori usati dai Playground.", "Simulators used by Playgrounds.", true},
    {"Library/Developer/XCTestDevices", "Xcode – simulatori dei test", "Xcode – test simulators",
     "Copie dei simulatori create per i test in parallelo.", "Simulator clones created for parallel testing.", true},
    {"Library/Developer/Xcode/UserData/Previews", "Xcode – anteprime SwiftUI", "Xcode – SwiftUI previews",
     "Simulatori e build usati dalle anteprime.", "Simulators and builds used by previews.", true},
    {"Library/Developer/Xcode/Products", "Xcode – prodotti compilati", "Xcode – built products",
     "App compilate per profiling e distribuzione.", "Apps built for profiling and distribution.", true},
    {"Library/Developer/Xcode/DocumentationCache", "Xcode – documentazione", "Xcode – documentation cache",
     "Si riscarica quando apri la documentazione.", "Downloaded again when you open the documentation.", false},
    {"Library/Developer/DVTDownloads", "Xcode – download", "Xcode – downloads",
     "File scaricati da Xcode (componenti, simboli).", "Files downloaded by Xcode (components, symbols).", false},
    {"Library/Caches/com.apple.dt.Xcode", "Xcode – cache", "Xcode – cache",
     "Cache di Xcode. Si ricrea (chiudi Xcode prima).", "Xcode cache. Rebuilt automatically (quit Xcode first).", false},
    {"Library/Caches/com.apple.dt.xcodebuild", "xcodebuild – cache", "xcodebuild – cache", nullptr, nullptr, false},
};

// Each name gives a "<platform> DeviceSupport" folder under Library/Developer/Xcode.
const char* const platforms[] = {"iOS", "watchOS", "tvOS", "visionOS", "macOS"};

}

QList<Candidate> Scanner::scanXcode()
{
    const QString regen = L10n::text(QStringLiteral("Si ricrea."), QStringLiteral("Rebuilt automatically."));
    QList<Candidate> result = DevTools::derivedDataItems();

    for (const char* platform : platforms) {
        const QString name = QString::fromLatin1(platform);
        const QString folder = FS::homeURL(QStringLiteral("Library/Developer/Xcode/") + name + QStringLiteral(" DeviceSupport"));
        // Each subfolder becomes its own candidate, named after the platform and the subfolder.
        // Plain files in the folder are skipped.
        for (const QString& entry : FS::ownContents(folder, false)) {
            if (!FS::isDirectory(entry))
                continue;
            result << Candidate({entry}, name + QStringLiteral(" DeviceSupport – ") + FS::lastComponent(entry),
                                L10n::text(QStringLiteral("Simboli di debug di un dispositivo. Xcode li ricrea quando lo ricolleghi."),
                                           QStringLiteral("Debug symbols of a device. Xcode recreates them when you connect it again.")),
                                Category::developerTools, Safety::regenerable);
        }
    }

    result << DevTools::archiveItems();

    for (const FixedRow& row : fixedRows) {
        const QString path = FS::homeURL(QString::fromUtf8(row.path));
        if (!FS::exists(path))
            continue;
        // A row with no Italian detail falls back to the regen sentence alone. The regen flag
        // matters only when a detail exists.
        QString detail = regen;
        if (row.detailIt) {
            detail = L10n::text(QString::fromUtf8(row.detailIt), QString::fromUtf8(row.detailEn));
            if (row.regen)
                detail += QLatin1Char(' ') + regen;
        }
        result << Candidate({path}, L10n::text(QString::fromUtf8(row.nameIt), QString::fromUtf8(row.nameEn)), detail,
                            Category::developerTools, Safety::regenerable);
    }

    const QString avd = FS::homeURL(QStringLiteral(".android/avd"));
    for (const QString& entry : FS::ownContents(avd, false)) {
        // Only entries with the avd extension count. Their name without the extension is also the
        // stem of the matching .ini file.
        if (FS::pathExtension(entry) != QLatin1String("avd"))
            continue;
        // chopped(4) strips ".avd", so "phone.avd" becomes "phone".
        const QString base = FS::lastComponent(entry).chopped(4);
        QStringList urls{entry};
        const QString ini = FS::appending(avd, base + QStringLiteral(".ini"));
        // The sibling .ini joins the candidate only when it exists, so the candidate never lists a
        // missing path.
        if (FS::exists(ini))
            urls << ini;
        result << Candidate(urls, L10n::text(QStringLiteral("Emulatore Android – "), QStringLiteral("Android emulator – ")) + base,
                            L10n::text(QStringLiteral("Disco dell'emulatore: perdi app e dati installati nell'emulatore."),
                                       QStringLiteral("Emulator disk: you lose the apps and data installed in it.")),
                            Category::developerTools, Safety::review);
    }
    return result;
}
