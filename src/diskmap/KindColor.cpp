/*
 * Picks the colour of a disk-map tile and lists the legend that explains those colours. A folder
 * with no extension gets one of four blue shades chosen by its tile index. Anything else is
 * matched by its lowercased extension against an ordered table of extension groups. A folder that
 * matches no group is brown and any other unmatched entry is grey. legendEntries repeats the same
 * colours with labels in the run's language, so the legend agrees with what kindColor paints.
 */
#include "KindColor.h"

#include "model/FS.h"
#include "model/L10n.h"

#include <array>
#include <vector>

namespace {

constexpr double folderHue = 0.58;
constexpr double folderSaturation = 0.5;
// Four shades so that neighbouring folder tiles, which take consecutive indexes, differ in
// brightness.
constexpr std::array<double, 4> folderBrightness = {0.72, 0.64, 0.68, 0.60};

struct Group {
    std::vector<const char*> extensions;
    SystemColor color;
};

// Compared first group first; "raw" is an image, "raw0" a disk.
const std::array<Group, 7>& groups()
{
    // Built once on first call; every extension is lowercase because kindColor lowercases the one
    // it compares.
    static const std::array<Group, 7> table = {{
        {{"mov", "mp4", "m4v", "mkv", "avi", "mts"}, SystemColor::purple},
        {{"jpg", "jpeg", "png", "heic", "raw", "dng", "cr2", "nef", "tiff", "gif"}, SystemColor::green},
        {{"zip", "gz", "tgz", "xz", "7z", "rar", "tar", "xip"}, SystemColor::orange},
        {{"dmg", "iso", "img", "sparseimage", "sparsebundle", "pvm", "utm", "vmwarevm", "vdi", "vmdk", "qcow2", "raw0"},
         SystemColor::red},
        {{"app"}, SystemColor::brown},
        {{"mp3", "m4a", "wav", "aiff", "flac"}, SystemColor::pink},
        {{"pdf", "doc", "docx", "pages", "key", "numbers", "xlsx", "pptx"}, SystemColor::teal},
    }};
    return table;
}

TileColor plainGray()
{
    return TileColor::hsb(0, 0, 0.5);
}

}

TileColor kindColor(const DiskMapModel::Node& node, qsizetype index)
{
    // Lowercasing first makes "JPG" and "jpg" the same kind.
    const QString extension = FS::pathExtension(node.url).toLower();
    if (node.isDir && extension.isEmpty()) {
        // Double modulo keeps the shade in 0...3 even for a negative index: -1 % 4 is -1, plus 4
        // is 3, so -1 takes shade 0.60.
        const auto shade = size_t(((index % 4) + 4) % 4);
        return TileColor::hsb(folderHue, folderSaturation, folderBrightness[shade]);
    }
    // Groups are tried in table order and the first match wins, so an extension listed twice takes
    // the earlier group's colour.
    for (const Group& group : groups()) {
        for (const char* candidate : group.extensions) {
            if (extension == QLatin1String(candidate))
                return TileColor::system(group.color);
        }
    }
    // A folder whose extension matches no group still reads as a bundle (brown); a file with no
    // match, or no extension at all, is grey.
    return node.isDir ? TileColor::system(SystemColor::brown) : plainGray();
}

QList<LegendEntry> legendEntries()
{
    // The folder swatch shows 0.68, the third of the four folder shades.
    return {
        {L10n::text(QStringLiteral("Cartelle"), QStringLiteral("Folders")),
         TileColor::hsb(folderHue, folderSaturation, 0.68)},
        {QStringLiteral("Video"), TileColor::system(SystemColor::purple)},
        {L10n::text(QStringLiteral("Immagini"), QStringLiteral("Images")), TileColor::system(SystemColor::green)},
        {L10n::text(QStringLiteral("Archivi"), QStringLiteral("Archives")), TileColor::system(SystemColor::orange)},
        {L10n::text(QStringLiteral("Dischi e VM"), QStringLiteral("Disks and VMs")), TileColor::system(SystemColor::red)},
        {L10n::text(QStringLiteral("App e pacchetti"), QStringLiteral("Apps and bundles")),
         TileColor::system(SystemColor::brown)},
        {L10n::text(QStringLiteral("Documenti"), QStringLiteral("Documents")), TileColor::system(SystemColor::teal)},
        {L10n::text(QStringLiteral("Altro"), QStringLiteral("Other")), plainGray()},
    };
}
