/*
 * Offers the Mail and Messages attachment folders under the given home, but only when
 * fullDiskAccess is true. Each folder that exists becomes one candidate with contentsOnly set, so
 * what is offered is the folder's contents. Mail's copies are regenerable, and the Messages folder
 * is left for review.
 */
#include "Attachments.h"

#include "model/FS.h"
#include "model/L10n.h"

namespace Attachments {

QString defaultHome()
{
    // The home that the places are joined to by default.
    return FS::home();
}

QList<Candidate> scan(bool fullDiskAccess, const QString& home)
{
    // Both folders lie in protected places; without the permission they are not read.
    if (!fullDiskAccess)
        return {};

    // One folder relative to the home, with its shown name, its detail text already localized and
    // its safety.
    struct Place {
        QString folder;
        QString name;
        QString detail;
        Safety safety;
    };
    const Place places[] = {
        {QStringLiteral("Library/Containers/com.apple.mail/Data/Library/Mail Downloads"),
         L10n::text(QStringLiteral("Mail – allegati aperti"), QStringLiteral("Mail – opened attachments")),
         L10n::text(QStringLiteral("Copie degli allegati che hai aperto da Mail. I messaggi originali restano e Mail "
                                   "li riscarica se li riapri."),
                    QStringLiteral("Copies of attachments you opened from Mail. The original messages stay and Mail "
                                   "downloads them again when needed.")),
         Safety::regenerable},
        {QStringLiteral("Library/Messages/Attachments"),
         L10n::text(QStringLiteral("Messaggi – allegati"), QStringLiteral("Messages – attachments")),
         L10n::text(QStringLiteral("Foto, video e file ricevuti in Messaggi. Spariscono dalle conversazioni su questo "
                                   "Mac; con Messaggi su iCloud restano nel cloud. Chiudi Messaggi prima."),
                    QStringLiteral("Photos, videos and files received in Messages. They disappear from conversations "
                                   "on this Mac; with Messages in iCloud they stay in the cloud. Quit Messages first.")),
         Safety::review},
    };

    QList<Candidate> candidates;
    for (const Place& place : places) {
        const QString folder = FS::appending(home, place.folder);
        // A missing folder gives no candidate; with neither folder present the result is empty.
        if (!FS::isDirectory(folder))
            continue;
        Candidate candidate({folder}, place.name, place.detail, Category::attachments, place.safety);
        // The folder itself is not offered, only what it holds.
        candidate.contentsOnly = true;
        candidates.append(candidate);
    }
    return candidates;
}

}
