#include "Alerts.h"

#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "model/NativePath.h"

#include <algorithm>

namespace {

constexpr qsizetype listedItems = 6;
constexpr qsizetype listedErrors = 8;

const QString paragraph = QStringLiteral("\n\n");

QString itemCount(qsizetype n)
{
    return L10n::count(n, QStringLiteral("elemento"), QStringLiteral("elementi"), QStringLiteral("item"),
                       QStringLiteral("items"));
}

// A name in a direction run of its own (a first-strong isolate): letters of a
// right-to-left script in it cannot carry the size or the words beside it
// along, whatever the name holds.
QString isolated(const QString& text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

// The start of a line that shows names. Qt takes a line's direction from its
// first strong character, inside an isolate too, so a line whose first word
// is a Hebrew name would run from the right, its size and punctuation with
// it: a left-to-right mark, the direction of both languages' texts, leads.
QString nameLineStart()
{
    return QChar(0x200E);
}

// An error reads "what: why", a name or a path and then the reason: each part
// keeps to its own direction run. Its parts come shown already (a name, a
// path, a tool's message: see Deleter::Outcome), escaped once where they were
// read.
QString errorLine(const QString& shown)
{
    const qsizetype colon = shown.indexOf(QStringLiteral(": "));
    if (colon < 0)
        return nameLineStart() + isolated(shown);
    return nameLineStart() + isolated(shown.left(colon)) + QStringLiteral(": ") + isolated(shown.mid(colon + 2));
}

// What the confirmation says of an item's way of removal.
struct RemovalNotes {
    bool byTool = false;       // a tool's command: not through the Trash, not recoverable
    bool byOllama = false;     // Ollama's own command, when deleting
    bool emptiesTrash = false; // for good, whatever the user chose
};

RemovalNotes notesOf(const CleanItem& item)
{
    // One overload per kind: a kind without its notes does not compile.
    struct Notes {
        RemovalNotes operator()(const RemovalKind::Files&) const { return {}; }
        RemovalNotes operator()(const RemovalKind::Docker&) const { return {.byTool = true}; }
        RemovalNotes operator()(const RemovalKind::Command&) const { return {.byTool = true}; }
        RemovalNotes operator()(const RemovalKind::Ollama&) const { return {.byOllama = true}; }
        RemovalNotes operator()(const RemovalKind::EmptyTrash&) const { return {.emptiesTrash = true}; }
    };
    return std::visit(Notes(), item.removal);
}

bool removedByTool(const CleanItem& item)
{
    return notesOf(item).byTool;
}

bool emptiesTheTrash(const CleanItem& item)
{
    return notesOf(item).emptiesTrash;
}

// What a cleanup that moved items to the Trash moved there: all it removed
// but what emptying the Trash freed.
qint64 movedBytes(const DeleteSummary& summary)
{
    return summary.deletedBytes - summary.emptiedTrashBytes;
}

// The cleanup only emptied the Trash: everything it removed is free now.
bool onlyEmptiedTheTrash(const DeleteSummary& summary)
{
    return summary.emptiedTrashBytes > 0 && movedBytes(summary) <= 0;
}

}

namespace Alerts {

QString deleteConfirmationTitle(qsizetype count, Disposal disposal)
{
    const QString items = itemCount(count);
    if (disposal == Disposal::toTrash)
        return L10n::text(QStringLiteral("Spostare ") + items + QStringLiteral(" nel Cestino?"),
                          QStringLiteral("Move ") + items + QStringLiteral(" to the Trash?"));
    return L10n::text(QStringLiteral("Eliminare definitivamente ") + items + QStringLiteral("?"),
                      QStringLiteral("Permanently delete ") + items + QStringLiteral("?"));
}

QString deleteConfirmationMessage(const QList<CleanItem>& selected, qint64 selectedBytes, Disposal disposal)
{
    // Largest first; an unknown size counts as 0 and equal sizes keep the results' order.
    QList<CleanItem> bySize = selected;
    std::stable_sort(bySize.begin(), bySize.end(), [](const CleanItem& a, const CleanItem& b) {
        return a.size > b.size;
    });
    QStringList lines;
    for (qsizetype i = 0; i < std::min(bySize.size(), listedItems); ++i)
        lines << nameLineStart() + QStringLiteral("• ") + isolated(bySize[i].name) + QStringLiteral(" (")
                     + bySize[i].sizeText() + QStringLiteral(")");
    const qsizetype more = bySize.size() - listedItems;
    if (more > 0)
        lines << L10n::text(QStringLiteral("…e altri ") + QString::number(more),
                            QStringLiteral("…and ") + QString::number(more) + QStringLiteral(" more"));

    QString message = L10n::text(QStringLiteral("Totale: "), QStringLiteral("Total: ")) + formatBytes(selectedBytes)
                      + paragraph + lines.join('\n');

    const auto review = std::count_if(selected.begin(), selected.end(),
                                      [](const CleanItem& item) { return item.safety == Safety::review; });
    if (review > 0) {
        const QString r = QString::number(review);
        message += paragraph
                   + L10n::text(QStringLiteral("Attenzione: ") + r
                                    + QStringLiteral(" elementi sono “da verificare” (dati personali o non "
                                                     "rigenerabili)."),
                                QStringLiteral("Warning: ") + r
                                    + QStringLiteral(" items are marked “review” (personal or non-regenerable "
                                                     "data)."));
    }

    const auto tools = std::count_if(selected.begin(), selected.end(), removedByTool);
    if (tools > 0) {
        const QString t = QString::number(tools);
        message += paragraph
                   + L10n::text(t + QStringLiteral(" elementi (Docker, simulatori, Homebrew, Time Machine) vengono "
                                                   "eliminati con i comandi dei loro strumenti: non passano dal "
                                                   "Cestino e non si possono recuperare. Per alcuni macOS può "
                                                   "chiedere la password."),
                                t + QStringLiteral(" items (Docker, simulators, Homebrew, Time Machine) are removed "
                                                   "with their own tools' commands: they don't go through the Trash "
                                                   "and can't be recovered. macOS may ask for your password for some "
                                                   "of them."));
    }

    if (disposal == Disposal::toTrash && std::any_of(selected.begin(), selected.end(), emptiesTheTrash))
        message += paragraph
                   + L10n::text(QStringLiteral("Svuotare il Cestino non si può annullare."),
                                QStringLiteral("Emptying the Trash can't be undone."));
    if (disposal == Disposal::permanently) {
        const bool ollama = std::any_of(selected.begin(), selected.end(),
                                        [](const CleanItem& item) { return notesOf(item).byOllama; });
        if (ollama)
            message += paragraph
                       + L10n::text(QStringLiteral("I modelli di Ollama vengono eliminati con ollama rm."),
                                    QStringLiteral("Ollama models are removed with ollama rm."));
        message += paragraph
                   + L10n::text(QStringLiteral("L'operazione non si può annullare."), QStringLiteral("This can't be undone."));
    }
    return message;
}

QString deleteConfirmationButton(Disposal disposal)
{
    return disposal == Disposal::toTrash ? L10n::text(QStringLiteral("Sposta nel Cestino"), QStringLiteral("Move to Trash"))
                       : L10n::text(QStringLiteral("Elimina"), QStringLiteral("Delete"));
}

QString cancelButton()
{
    return L10n::text(QStringLiteral("Annulla"), QStringLiteral("Cancel"));
}

QString summaryTitle(const std::optional<DeleteSummary>& summary)
{
    if (!summary)
        return {};
    if (summary->deletedCount == 0 && !summary->errors.isEmpty())
        return L10n::text(QStringLiteral("Non è stato possibile eliminare"), QStringLiteral("Nothing could be deleted"));
    const QString freed = L10n::text(QStringLiteral("Liberati "), QStringLiteral("Freed "));
    if (summary->disposal == Disposal::permanently)
        return freed + formatBytes(summary->deletedBytes);
    if (onlyEmptiedTheTrash(*summary))
        return freed + formatBytes(summary->emptiedTrashBytes);
    return L10n::text(QStringLiteral("Spostati nel Cestino "), QStringLiteral("Moved to the Trash: "))
           + formatBytes(movedBytes(*summary));
}

QString summaryMessage(const std::optional<DeleteSummary>& summary, qint64 available)
{
    if (!summary)
        return {};
    const QString free = formatBytes(available);
    QString message = L10n::count(summary->deletedCount, QStringLiteral("elemento completato"),
                                  QStringLiteral("elementi completati"), QStringLiteral("item done"),
                                  QStringLiteral("items done"))
                      + L10n::text(QStringLiteral(". Ora hai ") + free + QStringLiteral(" disponibili"),
                                   QStringLiteral(". You now have ") + free + QStringLiteral(" available"));
    if (summary->measuredFreed >= 1) {
        const QString gained = formatBytes(summary->measuredFreed);
        message += L10n::text(QStringLiteral(" (") + gained + QStringLiteral(" in più di prima)."),
                              QStringLiteral(" (") + gained + QStringLiteral(" more than before)."));
    } else {
        message += '.';
    }
    if (summary->disposal == Disposal::toTrash && !onlyEmptiedTheTrash(*summary)) {
        if (summary->emptiedTrashBytes > 0) {
            const QString emptied = formatBytes(summary->emptiedTrashBytes);
            message += paragraph
                       + L10n::text(QStringLiteral("Svuotando il Cestino hai liberato ") + emptied + '.',
                                    QStringLiteral("Emptying the Trash freed ") + emptied + '.');
        }
        message += paragraph
                   + L10n::text(QStringLiteral("Lo spazio si libera quando svuoti il Cestino."),
                                QStringLiteral("The space is freed when you empty the Trash."));
    }
    // Integer division toward zero, as the figures are whole bytes.
    if (summary->includedDocker && summary->measuredFreed < summary->deletedBytes / 2)
        message += paragraph
                   + L10n::text(QStringLiteral("Docker tiene i dati in un disco virtuale: lo spazio liberato al suo "
                                               "interno può tornare al Mac dopo qualche minuto, o solo riavviando "
                                               "Docker."),
                                QStringLiteral("Docker keeps its data in a virtual disk: the space freed inside it may "
                                               "return to the Mac after a few minutes, or only after restarting "
                                               "Docker."));
    const QStringList& errors = summary->errors;
    if (!errors.isEmpty()) {
        message += paragraph
                   + L10n::count(errors.size(), QStringLiteral("errore"), QStringLiteral("errori"),
                                 QStringLiteral("error"), QStringLiteral("errors"))
                   + QStringLiteral(":");
        for (const QString& error : errors.mid(0, listedErrors))
            message += '\n' + errorLine(error);
        if (errors.size() > listedErrors)
            message += QStringLiteral("\n…");
    }
    return message;
}

}
