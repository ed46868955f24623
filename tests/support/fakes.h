// Fakes for the platform seams: a Client built on these runs every path at
// once and lets the test see what happened (message boxes, the program's end,
// bytes sent, time passed).
#pragma once

#include "fake_lobby_link.h"
#include "platform/platform.h"
#include "platform/video_library.h"
#include "runtime/runtime.h"
#include "ui/form.h"
#include "ui/timer.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace fakes {

// The wall clock starts at a fixed local date and time and moves with the count.
class FakeClock : public platform::Clock {
public:
    std::int64_t milliseconds() const override { return now; }
    QDateTime localDateTime() const override { return m_dateTime.addMSecs(now - m_dateTimeSetAt); }
    void advance(std::int64_t ms) { now += ms; }
    // Sets the wall clock (only): from now on it moves with advance().
    void setLocalDateTime(const QDateTime& dateTime) {
        m_dateTime = dateTime;
        m_dateTimeSetAt = now;
    }
    std::int64_t now = 1'000'000;

private:
    QDateTime m_dateTime{QDate(2026, 3, 14), QTime(9, 26, 53)};
    std::int64_t m_dateTimeSetAt = 1'000'000;
};

// sleep() advances the fake clock; processEvents() advances it by `eventStepMs`
// and runs `onProcessEvents`, so waits that spin on events end after a bounded number of turns.
class FakePacer : public platform::Pacer {
public:
    explicit FakePacer(FakeClock& clock) : m_clock(clock) {}
    void sleep(int milliseconds) override {
        sleeps.push_back(milliseconds);
        m_clock.advance(milliseconds);
    }
    void processEvents() override {
        ++eventTurns;
        m_clock.advance(eventStepMs);
        if (onProcessEvents) onProcessEvents();
    }
    std::vector<int> sleeps;
    int eventTurns = 0;
    int eventStepMs = 10;
    std::function<void()> onProcessEvents;

private:
    FakeClock& m_clock;
};

class FakeRandom : public platform::Random {
public:
    double next() override {
        if (values.empty()) return 0.5;
        const double v = values.front();
        values.pop_front();
        return v;
    }
    std::deque<double> values;
};

struct ShownMessage {
    QString text;
    int buttons;
    int icon;
    QString title;
};

class FakeDialogs : public platform::Dialogs {
public:
    int messageBox(const QString& text, int buttons, int icon, const QString& title) override {
        shown.push_back({text, buttons, icon, title});
        // What happens while the box is open (events keep running under a real one).
        if (whileShown) whileShown(shown.back());
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == YesNo ? AnswerYes : AnswerOk;
    }
    std::vector<ShownMessage> shown;
    std::deque<int> answers;
    std::function<void(const ShownMessage&)> whileShown;
};

// Records the end of the program and unwinds the caller with platform::ProgramEnded.
class FakeTerminator : public platform::Terminator {
public:
    [[noreturn]] void end(int exitCode) override {
        ended = true;
        this->exitCode = exitCode;
        errorNumber = handledErrorNumber();
        throw platform::ProgramEnded{exitCode};
    }
    [[noreturn]] void fail(const QString& why) override {
        reason = why;
        end(1);
    }
    void announce(const QString& why) override { reason = why; }
    bool ended = false;
    int exitCode = -1;
    // The line that fail() or announce() would write.
    QString reason;
    // The run-time error that an error trap was handling when it ended the program; 0 for none.
    int errorNumber = 0;

private:
    static int handledErrorNumber() {
        const std::exception_ptr handled = std::current_exception();
        if (!handled) return 0;
        try {
            std::rethrow_exception(handled);
        } catch (const rt::RuntimeError& e) { return e.number(); } catch (...) {
        }
        return 0;
    }
};

class FakeScreen : public platform::Screen {
public:
    int widthPixels() const override { return width; }
    int heightPixels() const override { return height; }
    int width = 1280;
    int height = 1024;
};

class FakeSingleInstance : public platform::SingleInstance {
public:
    bool claim() override { return !otherRunning; }
    bool otherRunning = false;
};

class FakeLauncher : public platform::Launcher {
public:
    bool openUrl(const QString& url) override {
        urls.push_back(url);
        return true;
    }
    bool startProgram(const QString& program, const QStringList& arguments) override {
        programs.push_back({program, arguments});
        return true;
    }
    QStringList urls;
    std::vector<std::pair<QString, QStringList>> programs;
};

// A program folder in a fresh temporary folder, installed and the player's at once
// (as in a build folder), with video off in its vidiosetting.ini: a client with
// video on logs in to the video server at the game server's host, port 8888, and
// the tests' game servers are on 127.0.0.1, where a running demo's video server
// listens. A test that deals with video on calls setVideo(true) and gives its
// client a game server and a video server on an address of its own (as the tests
// in tests/video do).
class FakeProgramFolder : public platform::ProgramFolder {
public:
    FakeProgramFolder() { setVideo(false); }
    QString installedFolder() const override { return dir.path(); }
    // The one folder.
    QString path() const { return dir.path(); }
    void setVideo(bool on) {
        QFile ini(dir.filePath(QStringLiteral("vidiosetting.ini")));
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            ini.write(on ? "[vidiosetting]\r\nvidiovalue=1\r\n" : "[vidiosetting]\r\nvidiovalue=0\r\n") < 0)
            throw std::runtime_error("cannot write the test's vidiosetting.ini");
    }
    // No vidiosetting.ini, as on a first start.
    void removeVideoSetting() { QFile::remove(dir.filePath(QStringLiteral("vidiosetting.ini"))); }
    QTemporaryDir dir;
};

// A socket that records what is sent and lets the test deliver bytes and state changes.
class FakeTcpSocket : public platform::TcpSocket {
public:
    int State() const override { return state; }
    void Connect(const QString& remoteHost, int remotePort) override {
        host = remoteHost;
        port = remotePort;
        ++connects;
        pending.clear();
        state = connectSucceeds ? Connected : Connecting;
        if (connectSucceeds && onConnect) onConnect();
    }
    // Like the real socket: bytes not taken yet stay until the next Connect, and
    // sending while not connected raises run-time error 40006.
    void Close() override {
        ++closes;
        state = Closed;
    }
    void SendData(const QByteArray& data) override {
        if (state != Connected) rt::raise(40006);
        sent.append(data);
    }
    QByteArray GetData(qsizetype maxBytes) override {
        const qsizetype n = maxBytes < 0 ? pending.size() : std::min(maxBytes, pending.size());
        QByteArray out = pending.left(n);
        pending.remove(0, n);
        return out;
    }
    qsizetype BytesWaiting() const override { return pending.size(); }

    // Test side: bytes arrive from the peer.
    void deliver(const QByteArray& data) {
        pending.append(data);
        if (onDataArrival) onDataArrival(static_cast<int>(pending.size()));
    }
    // Test side: the peer closes the connection.
    void peerCloses() {
        state = Closed;
        if (onClose) onClose();
    }

    int state = Closed;
    bool connectSucceeds = true;
    QString host;
    int port = 0;
    int connects = 0;
    int closes = 0;
    QByteArray sent;
    QByteArray pending;
};

// A sound device that records what plays. Every file loads except an empty name
// and the names listed in `missing`; `log` lists the calls in order as
// "play <path> once|loop", "stop <path>", "volume <path> <level>", "rewind <path>".
// While `failing` is set every buffer call is refused (logged all the same).
class FakeAudio : public platform::Audio {
public:
    class Buffer : public platform::SoundBuffer {
    public:
        Buffer(FakeAudio& audio, QString path) : m_audio(audio), m_path(std::move(path)) {}
        bool Play(bool looping) override {
            m_audio.played.append(m_path);
            return m_audio.record(QStringLiteral("play %1 %2").arg(m_path, looping ? "loop" : "once"));
        }
        bool Stop() override { return m_audio.record(QStringLiteral("stop %1").arg(m_path)); }
        bool SetVolume(int level) override {
            return m_audio.record(QStringLiteral("volume %1 %2").arg(m_path).arg(level));
        }
        bool SetCurrentPosition(int) override { return m_audio.record(QStringLiteral("rewind %1").arg(m_path)); }

    private:
        FakeAudio& m_audio;
        QString m_path;
    };

    bool open() override { return devicePresent; }
    std::unique_ptr<platform::SoundBuffer> CreateSoundBufferFromFile(const QString& path) override {
        if (path.isEmpty() || missing.contains(path)) return nullptr;
        return std::make_unique<Buffer>(*this, path);
    }
    bool devicePresent = true;
    bool failing = false;
    QStringList missing;
    QStringList log;
    // The files played, in order.
    QStringList played;

private:
    bool record(const QString& entry) {
        log.append(entry);
        return !failing;
    }
};

// Modal windows without a nested loop: runModal() calls `answer` (which plays the
// user's part, e.g. clicks a button that hides the form) and returns.
class FakeModalLoop : public ui::ModalLoop {
public:
    void runModal(ui::Form& form) override {
        shown.push_back(form.Name());
        if (answer) answer(form);
    }
    void endModal(ui::Form&) override { ++ended; }
    std::function<void(ui::Form&)> answer;
    QStringList shown;
    int ended = 0;
};

// Every fake, wired into one platform::Services.
struct FakePlatform {
    FakeClock clock;
    FakePacer pacer{clock};
    FakeRandom random;
    FakeDialogs dialogs;
    FakeTerminator terminator;
    FakeScreen screen;
    FakeSingleInstance singleInstance;
    FakeLauncher launcher;
    FakeProgramFolder programFolder;
    FakeTcpSocket gameSocket;
    FakeAudio audio;
    FakeLobbyLink lobby;
    // Timers run on virtual time; the fake clock moves with them.
    ui::VirtualTimerHost timers{[this](std::int64_t ms) { clock.advance(ms); }};
    FakeModalLoop modalLoop;
    // The real video control library as built.
    platform::VideoLibrary videoLibrary{QStringLiteral(ORVANE_OCUMO_LIBRARY)};

    platform::Services services() { return platform::servicesOf(*this); }
};

} // namespace fakes
