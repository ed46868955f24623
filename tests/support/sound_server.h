// A private sound server for tests that play through the real sound path: a
// PulseAudio daemon of our own in a temporary folder, with one null output (a
// sink that plays nowhere) whose monitor a recorder reads back. Stopped when the
// object goes away. Nothing of the machine's own sound set-up is touched.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

namespace support {

class SoundServer {
public:
    SoundServer() = default;
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Starts the daemon and waits (at most timeoutMs) until it accepts clients.
    // False with error() saying why (not installed, refused to start...).
    bool start(int timeoutMs = 10000);
    // The server's address for PULSE_SERVER.
    QString address() const;
    const QString& error() const { return m_error; }

    // Sample rate of the null output and of recordings.
    static constexpr int kRate = 16000;

private:
    friend class SinkRecorder;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_error;
};

// Records what reaches the server's null output, as 16-bit mono samples.
class SinkRecorder {
public:
    explicit SinkRecorder(const SoundServer& server) : m_server(server) {}
    ~SinkRecorder();
    // Starts recording; false when the recorder does not start.
    bool start();
    // Every sample recorded since start() that has arrived so far.
    const std::vector<std::int16_t>& samples();
    // Waits (events running, at most timeoutMs) until a sample louder than `level` arrives.
    bool hears(int level, int timeoutMs);

private:
    const SoundServer& m_server;
    QProcess m_process;
    QByteArray m_pending;
    std::vector<std::int16_t> m_samples;
};

// The largest absolute sample of a recording (0 for silence).
int peakOf(const std::vector<std::int16_t>& samples);

} // namespace support
