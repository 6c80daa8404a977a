/*
 * Each function returns one fixed phrase through L10n::text, with the Italian wording first and
 * the English second, so that every place meeting another file system words it the same way.
 */
#include "OtherFileSystemText.h"

#include "L10n.h"

namespace OtherFileSystemText {

QString mountedHere()
{
    // The Italian text holds a non-ASCII "è" and is decoded here as UTF-8.
    return L10n::text(QString::fromUtf8("un altro volume è montato qui"), QStringLiteral("another volume is mounted here"));
}

QString isSubvolume()
{
    return L10n::text(QString::fromUtf8("è un sottovolume btrfs"), QStringLiteral("it is a btrfs subvolume"));
}

QString subvolumeInside()
{
    return L10n::text(QStringLiteral("c'è un sottovolume btrfs al suo interno"), QStringLiteral("a btrfs subvolume is inside"));
}

QString notAnswering()
{
    return L10n::text(QStringLiteral("non risponde: si trova su un file system di rete o FUSE"),
                      QStringLiteral("it does not answer; it is on a network or FUSE file system"));
}

QString elsewhere()
{
    return L10n::text(QStringLiteral("si trova su un altro file system"), QStringLiteral("it lies on another file system"));
}

}
