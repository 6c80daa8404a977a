/*
 * Lists developer-tool caches in the home folder as Candidates, all in Category::devCaches and
 * marked Safety::regenerable. First comes a fixed table of home-relative paths; each path that
 * exists yields a candidate, with Italian and English texts picked by L10n::text. Then comes every
 * entry of ~/.cache apart from three excluded names, each named through a lookup table. No size is
 * checked here: makeItem applies the size floor later.
 */
#include "Scanner.h"

#include "model/FS.h"
#include "model/L10n.h"

namespace {

// One row of fixedCaches. Plain UTF-8 C strings keep the table a constant array; they are turned
// into QString only for rows whose path exists.
struct DeveloperCache {
    // Relative to the home folder, as FS::homeURL resolves it.
    const char* path;
    const char* nameIt;
    const char* nameEn; // nullptr: the Italian name serves both languages
    const char* detailIt;
    const char* detailEn;
    bool redownload; // the detail is followed by the re-download sentence
};

// Texts are UTF-8 (en dashes inside the names).
const DeveloperCache fixedCaches[] = {
    {".gradle/caches", "Gradle – cache", "Gradle – caches",
     "Dipendenze e cache di build di Gradle. Si riscaricano alla prossima build Android.",
     "Gradle dependencies and build caches. Downloaded again on the next Android build.", false},
    {".gradle/wrapper/dists", "Gradle – versioni scaricate", "Gradle – downloaded versions",
     "Distribuzioni di Gradle usate dal wrapper.", "Gradle distributions used by the wrapper.", true},
    {".gradle/daemon", "Gradle – daemon", nullptr, "Log e stato dei daemon Gradle.", "Gradle daemon logs and state.",
     false},
    {".gradle/jdks", "Gradle – JDK scaricati", "Gradle – downloaded JDKs", "JDK scaricati automaticamente da Gradle.",
     "JDKs downloaded automatically by Gradle.", true},
    {".gradle/native", "Gradle – librerie native", "Gradle – native libraries", "Librerie native di Gradle. Si ricreano.",
     "Gradle native libraries. Rebuilt automatically.", false},
    {".npm/_cacache", "npm – cache", nullptr, "Pacchetti npm in cache. Si riscaricano con npm install.",
     "Cached npm packages. Downloaded again by npm install.", false},
    {".npm/_npx", "npx – cache", nullptr, "Pacchetti scaricati da npx.", "Packages downloaded by npx.", false},
    {".pnpm-store", "pnpm – store", nullptr, "Pacchetti condivisi di pnpm. Si riscaricano con pnpm install.",
     "Shared pnpm packages. Downloaded again by pnpm install.", false},
    {"Library/pnpm/store", "pnpm – store", nullptr, "Pacchetti condivisi di pnpm. Si riscaricano con pnpm install.",
     "Shared pnpm packages. Downloaded again by pnpm install.", false},
    {".yarn/berry/cache", "Yarn – cache", nullptr, "Pacchetti Yarn in cache.", "Cached Yarn packages.", false},
    {".bun/install/cache", "Bun – cache", nullptr, "Pacchetti Bun in cache.", "Cached Bun packages.", false},
    {".cocoapods/repos", "CocoaPods – indice dei pod", "CocoaPods – spec repos",
     "Indice delle specifiche CocoaPods. Si riscarica con pod install.",
     "CocoaPods spec index. Downloaded again by pod install.", false},
    {".m2/repository", "Maven – repository locale", "Maven – local repository", "Dipendenze Java scaricate da Maven.",
     "Java dependencies downloaded by Maven.", false},
    {".cargo/registry", "Cargo – registry", nullptr, "Crate Rust scaricati.", "Downloaded Rust crates.", false},
    {".cargo/git", "Cargo – repository git", "Cargo – git checkouts", "Dipendenze Rust scaricate da git.",
     "Rust dependencies fetched from git.", false},
    {".android/cache", "Android – cache", nullptr, "Cache degli strumenti Android.", "Android tools cache.", false},
    {".android/build-cache", "Android – cache di build", "Android – build cache",
     "Cache delle build Android. Si ricrea.", "Android build cache. Rebuilt automatically.", false},
    {".konan", "Kotlin/Native", nullptr,
     "Compilatore e dipendenze di Kotlin Multiplatform. Si riscarica alla prossima build.",
     "Kotlin Multiplatform compiler and dependencies. Downloaded again on the next build.", false},
    {"go/pkg/mod", "Go – moduli scaricati", "Go – module cache", "Dipendenze Go. Si riscaricano con go mod download.",
     "Go dependencies. Downloaded again by go mod download.", false},
    {".pub-cache", "Dart e Flutter – pacchetti", "Dart and Flutter – packages",
     "Pacchetti pub. Si riscaricano con flutter pub get.", "pub packages. Downloaded again by flutter pub get.", false},
    {".node-gyp", "node-gyp – header di Node", "node-gyp – Node headers", "Header usati per compilare moduli nativi.",
     "Headers used to build native modules.", true},
    {".composer/cache", "Composer – cache", nullptr, "Pacchetti PHP in cache.", "Cached PHP packages.", false},
    {".nuget/packages", "NuGet – pacchetti", "NuGet – packages", "Pacchetti .NET. Si riscaricano al prossimo restore.",
     ".NET packages. Downloaded again on the next restore.", false},
    {".ivy2/cache", "Ivy/sbt – cache", nullptr, "Dipendenze Scala e Java in cache.",
     "Cached Scala and Java dependencies.", false},
};

// Maps a ~/.cache entry name to a display name and returns the name itself when it is unknown:
// "pip" gives "pip (Python)", while "foo" stays "foo". The table is built once on first call, and
// the lookup is case-sensitive.
QString dotCacheName(const QString& entryName)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("uv"), QStringLiteral("uv (Python)")},
        {QStringLiteral("pip"), QStringLiteral("pip (Python)")},
        {QStringLiteral("puppeteer"), QStringLiteral("Puppeteer")},
        {QStringLiteral("pre-commit"), QStringLiteral("pre-commit")},
        {QStringLiteral("pypoetry"), QStringLiteral("Poetry")},
        {QStringLiteral("torch"), QStringLiteral("PyTorch")},
        {QStringLiteral("whisper"), QStringLiteral("Whisper")},
        {QStringLiteral("node"), QStringLiteral("Node.js (corepack)")},
        {QStringLiteral("yarn"), QStringLiteral("Yarn")},
        {QStringLiteral("prisma"), QStringLiteral("Prisma")},
        {QStringLiteral("gh"), QStringLiteral("GitHub CLI")},
        {QStringLiteral("typescript"), QStringLiteral("TypeScript")},
    };
    return names.value(entryName, entryName);
}

}

QList<Candidate> Scanner::scanDeveloperCaches()
{
    // Built once per call, outside the loop, and shared by every row whose redownload flag is set.
    const QString redownload =
        L10n::text(QStringLiteral("Si riscarica quando serve."), QStringLiteral("Downloaded again when needed."));

    QList<Candidate> result;
    for (const DeveloperCache& row : fixedCaches) {
        // Each row is checked on its own, so two rows with the same texts but different paths, as
        // the two store rows have, can both appear.
        const QString path = FS::homeURL(QString::fromUtf8(row.path));
        if (!FS::exists(path))
            continue;
        const QString nameIt = QString::fromUtf8(row.nameIt);
        // A row whose nameEn is null shows the Italian name in both languages, as "npm – cache"
        // does.
        const QString name = row.nameEn ? L10n::text(nameIt, QString::fromUtf8(row.nameEn)) : nameIt;
        QString detail = L10n::text(QString::fromUtf8(row.detailIt), QString::fromUtf8(row.detailEn));
        // The sentence is joined with one space after the row's detail, which already ends in a
        // full stop.
        if (row.redownload)
            detail += ' ' + redownload;
        result.append(Candidate({path}, name, detail, Category::devCaches, Safety::regenerable));
    }

    // The AI-model probe reads the first two itself; the third is the file
    // manager's, no tool's cache.
    static const QStringList excluded{QStringLiteral("huggingface"), QStringLiteral("lm-studio"),
                                      QStringLiteral(".DS_Store")};
    // One generic detail serves every ~/.cache entry, since their contents are not known.
    const QString toolDetail =
        L10n::text(QStringLiteral("Cache di uno strumento da riga di comando. Si ricrea quando serve."),
                   QStringLiteral("Cache of a command-line tool. Rebuilt when needed."));
    // Entries are not checked for being folders, so a plain file in ~/.cache also becomes a
    // candidate; ~/.cache itself is never offered whole.
    for (const QString& entry : FS::ownContents(FS::homeURL(QStringLiteral(".cache")), true)) {
        const QString name = FS::lastComponent(entry);
        // An exact, case-sensitive match on the last component.
        if (excluded.contains(name))
            continue;
        // Names come out as "~/.cache › " followed by the display name, for instance "~/.cache ›
        // uv (Python)".
        result.append(Candidate({entry}, QString::fromUtf8("~/.cache › ") + dotCacheName(name), toolDetail,
                                Category::devCaches, Safety::regenerable));
    }
    return result;
}
