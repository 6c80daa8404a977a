// Runs a libFuzzer-style target without libFuzzer, as the tests do:
//
//   fuzz-<target> [--mutations N] CORPUS_FOLDER...
//
// Every file of the corpus folders is given to the target, then N inputs
// made from them by mutations of the kinds a fuzzer makes (bits flipped,
// bytes set to values that mark kinds and sizes, ranges cut, repeated or
// moved, lists spliced), from a fixed seed: the same inputs on every run, a
// bounded number of them. A fault ends the program (under the sanitizers,
// with their report); otherwise it prints how many inputs ran.
#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void runInput(const QByteArray& input)
{
    // A copy of its own, so a read past the input's end is one the sanitizers see.
    const std::vector<std::uint8_t> bytes(input.begin(), input.end());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

// Values that mean something to a reader: binary markers and sizes, the
// ends of integers, markup.
constexpr std::uint8_t interestingBytes[] = {0x00, 0x01, 0x08, 0x09, 0x0F, 0x10, 0x13, 0x14, 0x1F, 0x22, 0x23,
                                              0x33, 0x4F, 0x5F, 0x6F, 0x7F, 0x80, 0xAF, 0xC1, 0xDF, 0xFE, 0xFF,
                                              '<',  '>',  '&',  '/',  '=',  '"',  ';',  '[',  ']',  '!'};

class Mutator {
public:
    explicit Mutator(const std::vector<QByteArray>& corpus)
        : corpus_(corpus)
    {
    }

    QByteArray next()
    {
        QByteArray input = corpus_[below(corpus_.size())];
        const std::size_t mutations = 1 + below(4);
        for (std::size_t i = 0; i < mutations; ++i)
            mutate(input);
        return input;
    }

private:
    std::size_t below(std::size_t bound) { return bound == 0 ? 0 : std::size_t(random_() % bound); }

    void mutate(QByteArray& input)
    {
        const auto size = std::size_t(input.size());
        const std::size_t at = below(size + 1);
        const std::size_t length = 1 + below(std::min<std::size_t>(size + 1, 64));
        switch (below(7)) {
        case 0:
            if (size > 0)
                input[qsizetype(below(size))] ^= char(1 << below(8));
            break;
        case 1:
            if (size > 0)
                input[qsizetype(below(size))] = char(interestingBytes[below(sizeof interestingBytes)]);
            break;
        case 2: input.insert(qsizetype(at), char(interestingBytes[below(sizeof interestingBytes)])); break;
        case 3: input.remove(qsizetype(at), qsizetype(length)); break;
        case 4: input.insert(qsizetype(at), input.mid(qsizetype(below(size + 1)), qsizetype(length))); break;
        case 5: input.truncate(qsizetype(at)); break;
        case 6: {
            const QByteArray& other = corpus_[below(corpus_.size())];
            input = input.left(qsizetype(at)) + other.mid(qsizetype(below(std::size_t(other.size()) + 1)));
            break;
        }
        }
    }

    const std::vector<QByteArray>& corpus_;
    std::mt19937_64 random_{20250101};
};

}

int main(int argc, char** argv)
{
    long mutations = 0;
    std::vector<QByteArray> corpus;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--mutations" && i + 1 < argc) {
            mutations = QByteArray(argv[++i]).toLong();
            continue;
        }
        const QDir folder(QString::fromLocal8Bit(arg));
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
                return 2;
            }
            corpus.push_back(file.readAll());
        }
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "usage: %s [--mutations N] CORPUS_FOLDER...\n", argv[0]);
        return 2;
    }
    for (const QByteArray& input : corpus)
        runInput(input);
    Mutator mutator(corpus);
    for (long i = 0; i < mutations; ++i)
        runInput(mutator.next());
    std::printf("%zu corpus inputs and %ld mutations ran\n", corpus.size(), mutations);
    return 0;
}
