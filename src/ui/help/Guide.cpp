/*
 * Builds the help window's texts as a list of sections, each with a title and a body given in
 * Italian and in English, with L10n::text choosing which one is shown. Every call to sections()
 * makes a new list with new ids, so ids from two calls never match each other. The last section's
 * body is assembled from the vendor's email address and name each time it is built, so those
 * details come from Vendor and not from the fixed strings.
 */
#include "Guide.h"

#include "app/Vendor.h"
#include "model/L10n.h"

namespace Guide {

namespace {

// Pairs a title and body with a freshly generated random UUID. Sections that are otherwise equal
// still get distinct ids, so an id marks one built list and cannot be used to find a section
// across calls.
Section section(const QString& title, const QString& body)
{
    return Section{QUuid::createUuid(), title, body};
}

}

// Returns eight sections in a fixed order: what the application is, how to use it, safety, what it
// scans, updates, privacy, permissions and support. The button and menu names quoted in the
// bodies, such as “Scan”, “Select visible” and “Check for Updates…”, are plain text here and are
// not read from the controls, so renaming a control leaves these strings unchanged. The usage
// steps are kept on separate lines by embedded line breaks, and the numbering is part of the text.
QList<Section> sections()
{
    using L10n::text;
    // Both language versions of every string are built before L10n::text picks one, because
    // arguments are evaluated before the call. As a result, the Vendor calls in the support
    // section run once for each language on every call, and a change to the email or name shows up
    // the next time sections() is called.
    return {
        section(text(QStringLiteral("Cos'è Pulvo"), QStringLiteral("What Pulvo is")),
                text(QStringLiteral("Pulvo analizza il disco e ti mostra cosa puoi eliminare per fare spazio. Non "
                                    "cancella mai niente da solo: elimina solo gli elementi che selezioni tu, dopo "
                                    "una conferma."),
                     QStringLiteral("Pulvo scans your disk and shows what can be removed to free up space. It never "
                                    "deletes anything on its own: it removes only the items you select, after you "
                                    "confirm."))),
        section(text(QStringLiteral("Come si usa"), QStringLiteral("How to use it")),
                text(QStringLiteral("1. Premi «Analizza»: gli elementi trovati compaiono raggruppati per categoria.\n"
                                    "2. Scorri le categorie e spunta quello che vuoi eliminare (oppure usa «Seleziona "
                                    "i visibili»).\n"
                                    "3. Premi «Elimina» e controlla il riepilogo nella finestra di conferma.\n"
                                    "La barra in alto mostra sempre quanto spazio libera la selezione attuale."),
                     QStringLiteral("1. Press “Scan”: the items found are listed, grouped by category.\n"
                                    "2. Go through the categories and tick what you want to remove (or use “Select "
                                    "visible”).\n"
                                    "3. Press “Delete” and review the summary in the confirmation dialog.\n"
                                    "The bar at the top always shows how much space the current selection frees."))),
        section(text(QStringLiteral("Sicurezza: cosa non tocca mai"), QStringLiteral("Safety: what it never touches")),
                text(QStringLiteral("Pulvo non elimina mai la cartella home, le sue cartelle principali (Libreria, "
                                    "Documenti, Scrivania e simili) né le cartelle dei progetti. Fuori dalla home "
                                    "tocca solo i file temporanei del sistema e gli installer autentici. Gli elementi "
                                    "“da verificare” (dati personali o non rigenerabili) sono evidenziati e non "
                                    "vengono mai selezionati in automatico. Con l'opzione «Sposta nel Cestino» puoi "
                                    "recuperare tutto finché non svuoti il Cestino."),
                     QStringLiteral("Pulvo never deletes your home folder, its main folders (Library, Documents, "
                                    "Desktop and the like) or your project folders. Outside the home folder it "
                                    "touches only the system's temporary files and genuine installers. Items marked "
                                    "“review” (personal or non-regenerable data) are highlighted and never selected "
                                    "automatically. With “Move to Trash” on, everything can be recovered until you "
                                    "empty the Trash."))),
        section(text(QStringLiteral("Cosa analizza"), QStringLiteral("What it scans")),
                text(QStringLiteral("Pulvo analizza il Cestino, le cache delle app e degli strumenti di sviluppo, "
                                    "Xcode e i simulatori, le cartelle dei progetti (node_modules, build…), Docker, i "
                                    "modelli di IA locali, i resti delle app disinstallate, i dati di sistema "
                                    "(istantanee di Time Machine, installer di macOS), le macchine virtuali, gli "
                                    "allegati di Mail e Messaggi, i log e i file temporanei, i download vecchi e i "
                                    "file molto grandi."),
                     QStringLiteral("Pulvo scans the Trash, app and developer-tool caches, Xcode and simulators, "
                                    "project folders (node_modules, build…), Docker, local AI models, leftovers of "
                                    "uninstalled apps, system data (Time Machine snapshots, macOS installers), "
                                    "virtual machines, Mail and Messages attachments, logs and temporary files, old "
                                    "downloads and very large files."))),
        section(text(QStringLiteral("Aggiornamenti"), QStringLiteral("Updates")),
                text(QStringLiteral("Pulvo controlla da solo se c'è una versione nuova e te lo dice con un avviso. "
                                    "La nuova versione si scarica dal pulsante dell'avviso e si trascina in "
                                    "Applicazioni al posto di quella vecchia: le impostazioni restano. Puoi "
                                    "controllare quando vuoi con «Controlla aggiornamenti…» nel menu Aiuto."),
                     QStringLiteral("Pulvo checks for a newer version on its own and tells you with a notice. "
                                    "Download the new version with the notice's button and drag it into "
                                    "Applications over the old one: your settings are kept. You can check at any "
                                    "time with “Check for Updates…” in the Help menu."))),
        section(text(QStringLiteral("Privacy"), QStringLiteral("Privacy")),
                text(QStringLiteral("I tuoi file e i tuoi dati non lasciano mai il Mac. Pulvo non tocca mai i token "
                                    "degli strumenti (come quello di Hugging Face) né le credenziali."),
                     QStringLiteral("Your files and data never leave your Mac. Pulvo never touches tool tokens "
                                    "(such as the Hugging Face token) or credentials."))),
        section(text(QStringLiteral("Permessi"), QStringLiteral("Permissions")),
                text(QStringLiteral("Per il Cestino, gli allegati e i contenitori delle app Pulvo chiede l'Accesso "
                                    "completo al disco, in Impostazioni di Sistema › Privacy e sicurezza. Una "
                                    "schermata guidata ti accompagna passo per passo; senza questo permesso Pulvo "
                                    "funziona lo stesso, ma vede meno cose."),
                     QStringLiteral("For the Trash, attachments and app containers Pulvo asks for Full Disk Access, "
                                    "in System Settings › Privacy & Security. A guided screen walks you through it; "
                                    "without this permission Pulvo still works but sees fewer things."))),
        section(text(QStringLiteral("Assistenza"), QStringLiteral("Support")),
                text(QStringLiteral("Per qualsiasi problema scrivi a ") + Vendor::email()
                         + QStringLiteral(". Pulvo è distribuito da ") + Vendor::name() + QStringLiteral("."),
                     QStringLiteral("For any problem, write to ") + Vendor::email()
                         + QStringLiteral(". Pulvo is distributed by ") + Vendor::name() + QStringLiteral("."))),
    };
}

}
