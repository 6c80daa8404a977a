#include "RemovalFailure.h"

#include "model/L10n.h"
#include "model/OtherFileSystemText.h"
#include "walk/SysError.h"

QString RemovalFailure::reasonText() const
{
    switch (cause) {
    case Cause::system:
        return QString::fromStdString(systemErrorText(error ? error : EIO));
    case Cause::mounted:
        return OtherFileSystemText::mountedHere();
    case Cause::subvolume:
        return OtherFileSystemText::isSubvolume();
    case Cause::otherFileSystem:
        return OtherFileSystemText::elsewhere();
    case Cause::locked:
        return L10n::text(QString::fromUtf8("è protetto dalla rimozione (immutabile o solo in aggiunta)"),
                          QStringLiteral("it is protected from removal (immutable or append-only)"));
    case Cause::changed:
        return L10n::text(QString::fromUtf8("è stato spostato o sostituito durante la rimozione"),
                          QStringLiteral("it was moved or replaced while it was being removed"));
    }
    return {};
}
