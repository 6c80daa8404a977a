#include "Refusal.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "model/NativePath.h"
#include "model/OtherFileSystemText.h"

QString Refusal::reasonText() const
{
    switch (reason) {
    case Reason::kept:
    case Reason::outsideHome:
    case Reason::trashFolder:
        return L10n::text(QStringLiteral("Bloccato per sicurezza"), QStringLiteral("Blocked for safety"));
    case Reason::mounted:
        return OtherFileSystemText::mountedHere();
    case Reason::subvolume:
        return inside.isEmpty() ? OtherFileSystemText::isSubvolume() : OtherFileSystemText::subvolumeInside();
    case Reason::otherFileSystem:
        return OtherFileSystemText::elsewhere();
    case Reason::unknown:
        return L10n::text(QStringLiteral("non posso controllarlo: "), QStringLiteral("cannot be checked: ")) + why;
    }
    return {};
}

QString Refusal::text(const QByteArray& nativePath) const
{
    const auto shown = [](const QByteArray& path) {
        return FS::displayPath(NativePath::decode(path).value_or(QString()));
    };
    switch (reason) {
    case Reason::kept:
    case Reason::outsideHome:
    case Reason::trashFolder:
        return reasonText() + QStringLiteral(": ") + shown(nativePath);
    case Reason::mounted:
    case Reason::subvolume:
    case Reason::otherFileSystem:
    case Reason::unknown:
        break;
    }
    return shown(inside.isEmpty() ? nativePath : nativePath + '/' + inside) + QStringLiteral(": ") + reasonText();
}
