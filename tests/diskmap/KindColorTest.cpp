// Tile colours by kind and the legend that explains them.
#include "diskmap/KindColor.h"
#include "model/L10n.h"

#include <gtest/gtest.h>

namespace {

// Every node gets the same size of 1000, so cases differ only in path and isDir.
DiskMapModel::Node node(const QString& path, bool isDir)
{
    return {path, 1000, isDir};
}

TEST(KindColor, ExtensionsPickTheirGroupInLowerCase)
{
    // Hue and saturation 0 at half brightness; files with no known group (README, notes.txt,
    // .bashrc) expect it, and the legend's last swatch uses the same colour.
    const TileColor gray = TileColor::hsb(0, 0, 0.5);
    const struct {
        const char* path;
        bool isDir;
        TileColor color;
    } cases[] = {
        {"/h/IMG_0001.JPG", false, TileColor::system(SystemColor::green)},
        {"/h/photo.raw", false, TileColor::system(SystemColor::green)},
        {"/h/disk.raw0", false, TileColor::system(SystemColor::red)},
        {"/h/clip.mkv", false, TileColor::system(SystemColor::purple)},
        {"/h/backup.tar", false, TileColor::system(SystemColor::orange)},
        {"/h/song.flac", false, TileColor::system(SystemColor::pink)},
        {"/h/report.pdf", false, TileColor::system(SystemColor::teal)},
        {"/h/README", false, gray},
        {"/h/notes.txt", false, gray},
        {"/h/.bashrc", false, gray},
        // Folders with an extension: by their group, else brown as a package.
        {"/h/Safari.app", true, TileColor::system(SystemColor::brown)},
        {"/h/Disk.sparsebundle", true, TileColor::system(SystemColor::red)},
        {"/h/Talk.key", true, TileColor::system(SystemColor::teal)},
        {"/h/old.backup", true, TileColor::system(SystemColor::brown)},
    };
    // Position 0 is passed throughout, so no case here depends on the blue folder shades.
    for (const auto& c : cases)
        EXPECT_EQ(kindColor(node(QString::fromUtf8(c.path), c.isDir), 0), c.color) << c.path;
}

TEST(KindColor, PlainFoldersCycleThroughFourShadesOfBlueByPosition)
{
    // The shades repeat every four positions: index 4 gets 0.72 like index 0, and index 5 gets
    // 0.64 like index 1; hue 0.58 and saturation 0.5 never change.
    const double brightness[] = {0.72, 0.64, 0.68, 0.60, 0.72, 0.64};
    for (qsizetype index = 0; index < 6; ++index) {
        EXPECT_EQ(kindColor(node(QStringLiteral("/h/Documents"), true), index),
                  TileColor::hsb(0.58, 0.5, brightness[index]))
            << index;
    }
    // A hidden folder has no extension either.
    EXPECT_EQ(kindColor(node(QStringLiteral("/h/.cache"), true), 1), TileColor::hsb(0.58, 0.5, 0.64));
}

TEST(KindColor, LegendListsEightSwatchesWithoutAudio)
{
    // The language is global and LegendInItalian sets it to Italian, so it is reset here whatever
    // order the tests run in.
    L10n::setItalianForTesting(false);
    const QList<LegendEntry> legend = legendEntries();
    QStringList labels;
    for (const LegendEntry& entry : legend) {
        labels << entry.label;
        // Pink is what song.flac expects above, so audio files still get a colour but no legend
        // swatch.
        EXPECT_NE(entry.color, TileColor::system(SystemColor::pink));
    }
    EXPECT_EQ(labels, QStringList({"Folders", "Video", "Images", "Archives", "Disks and VMs", "Apps and bundles",
                                   "Documents", "Other"}));
    // The folder swatch uses the third shade (0.68, position 2), not the 0.72 that position 0
    // gets.
    EXPECT_EQ(legend.first().color, TileColor::hsb(0.58, 0.5, 0.68));
    EXPECT_EQ(legend.last().color, TileColor::hsb(0, 0, 0.5));
}

TEST(KindColor, LegendInItalian)
{
    L10n::setItalianForTesting(true);
    QStringList labels;
    for (const LegendEntry& entry : legendEntries())
        labels << entry.label;
    // Same eight entries in the same order as the English legend, only the labels translated.
    EXPECT_EQ(labels, QStringList({"Cartelle", "Video", "Immagini", "Archivi", "Dischi e VM", "App e pacchetti",
                                   "Documenti", "Altro"}));
}

}
