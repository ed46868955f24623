// Arbitrary bytes as the round history file "info.qx": loading any hand from it fills
// the result window within its bounds, and what was loaded, saved again and loaded
// back gives every plain line unchanged.
#include "harness_platform.h"
#include "runtime/gbk.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cstdlib>

namespace {

// A program folder in memory when the machine has one, so that the file's atomic
// replace (which waits for the disk) does not set the pace.
class MemoryFolder : public platform::ProgramFolder {
public:
    QString installedFolder() const override { return m_dir.path(); }

private:
    QTemporaryDir m_dir{QDir(QStringLiteral("/dev/shm")).exists()
                            ? QStringLiteral("/dev/shm/orvane-fuzz-XXXXXX")
                            : QDir::tempPath() + QStringLiteral("/orvane-fuzz-XXXXXX")};
};

struct HistoryHarness {
    fuzzing::HarnessPlatform platform;
    MemoryFolder folder;
    Client client{services()};

    HistoryHarness() { client.shell.BuildImageIdTables(); }
    platform::Services services() {
        platform::Services s = platform.services();
        s.programFolder = &folder;
        return s;
    }
};

// A line that the file keeps as it is: no blanks or quotes at its ends, no line
// breaks, codable in GBK and short enough for the reader's buffer.
bool plain(const QString& line) {
    if (line == QStringLiteral(" ")) return true;
    if (line.isEmpty() || line.front().isSpace() || line.back().isSpace()) return false;
    // A save writes a line break as a blank.
    if (line.contains(u'\r') || line.contains(u'\n')) return false;
    if (line.size() >= 2 && (line.front() == u'"' || line.front() == u'\'') && line.back() == line.front())
        return false;
    const QByteArray bytes = gbk::encode(line);
    return bytes.size() <= 1023 && !bytes.contains('\0') && gbk::decode(bytes) == line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static HistoryHarness harness;
    results::Results& results = harness.client.results;
    results::ScoreForm& score = results.Score.get();

    FuzzedDataProvider in(data, size);
    const auto hand = in.ConsumeIntegralInRange<rt::Integer>(-1, 9);
    {
        QFile file(results.RoundHistoryFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) std::abort();
        file.write(QByteArray::fromStdString(in.ConsumeRemainingBytesAsString()));
    }
    for (int k = 0; k < 8; ++k) score.State[k].Clear();

    results.LoadRoundRecord(hand);

    std::array<QStringList, 8> loaded;
    for (int k = 0; k < 8; ++k) {
        loaded[k] = score.State[k].items();
        if (loaded[k].size() > 32767) std::abort();
    }

    results.SaveRoundRecord(1000);
    for (int k = 0; k < 8; ++k) score.State[k].Clear();
    results.LoadRoundRecord(1000);
    for (int k = 0; k < 8; ++k) {
        const QStringList again = score.State[k].items();
        if (again.size() != loaded[k].size()) std::abort();
        for (qsizetype j = 0; j < again.size(); ++j)
            if (plain(loaded[k][j]) && again[j] != loaded[k][j]) std::abort();
    }
    return 0;
}
