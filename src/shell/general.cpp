// The stateless helpers of general.h, and the Shell's waits: SleepSeconds (no events
// run), WaitSeconds (events run), and WaitAtTable and BoxAtTable, which tell a frame's
// handler whether its table is still there after the wait (TableStaysThrough).
#include "shell/general.h"

#include "client/client.h"
#include "runtime/gbk.h"
#include "shell/shell.h"

namespace shell {

rt::Byte SeatBitIndex(rt::Byte bits) {
    rt::Byte index = 0;
    while (bits >= 2) {
        bits /= 2;
        ++index;
    }
    return index;
}

rt::Integer PowerOfTwo(rt::Integer n) {
    rt::Integer value = 1;
    for (rt::Integer i = 1; i <= n; ++i) value = rt::mulInt(value, 2);
    return value;
}

QString PadRight(const QString& text, rt::Integer width) {
    return text.size() >= width ? text : text + QString(width - text.size(), u' ');
}

QString CutWithEllipsis(const QString& text, int characters) {
    qsizetype end = 0;
    for (int n = 0; n < characters && end < text.size(); ++n)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate() ? 2 : 1;
    return end == text.size() ? text : text.left(end) + QStringLiteral("…");
}

QString EchoedField(const QString& text) {
    constexpr int kEchoedCharacters = 40;
    return CutWithEllipsis(text, kEchoedCharacters);
}

bool IsSingleByteChar(const QString& text) {
    if (text.isEmpty()) rt::raise(rt::kInvalidCall);
    return gbk::isSingleByte(text.front());
}

void Shell::SleepSeconds(float seconds) {
    // Negative durations sleep not at all (the system call would take them as almost
    // fifty days).
    const rt::Long ms = rt::CLng(static_cast<double>(seconds) * 1000.0);
    m_client.services().pacer->sleep(ms > 0 ? ms : 0);
}

void Shell::WaitSeconds(float seconds) {
    const platform::Clock& clock = *m_client.services().clock;
    const std::int64_t start = clock.milliseconds();
    // Compared as single precision, the type of seconds, so that 0.02 means 20 ms. Written
    // so that a NaN ends the wait at once.
    auto elapsed = [&] { return static_cast<float>(static_cast<double>(clock.milliseconds() - start) / 1000.0); };
    while (elapsed() <= seconds) m_client.services().pacer->processEvents();
}

bool Shell::TableStaysThrough(const std::function<void()>& wait) {
    const bool leftBefore = m_tableLeft;
    const std::uint64_t connection = m_connectionsBegun;
    wait();
    return m_connectionsBegun == connection && m_tableLeft == leftBefore;
}

bool Shell::WaitAtTable(float seconds) {
    return TableStaysThrough([&] { WaitSeconds(seconds); });
}

bool Shell::BoxAtTable(const QString& text) {
    return TableStaysThrough([&] { m_client.services().dialogs->messageBox(text); });
}

rt::Long Shell::MinPositiveWealth() const {
    rt::Long smallest = 0;
    for (rt::Long w : g_lSeatWealth)
        if (w > 0 && (smallest == 0 || w < smallest)) smallest = w;
    return smallest;
}

QString Trim(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ') ++first;
    while (last > first && text[last - 1] == u' ') --last;
    return text.mid(first, last - first);
}

} // namespace shell
