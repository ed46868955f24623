// The seams between the client and the machine. Each facility the client calls
// is one small interface here; src/platform/qt_*.cpp hold the Linux/Qt
// implementations and tests/support holds fakes.
#pragma once

#include "platform/folder_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace ui {
class TimerHost;
class ViewFactory;
class ModalLoop;
class WebBrowser;
} // namespace ui

namespace platform {

class LobbyLink;    // lobby_link.h
class VideoLibrary; // video_library.h

// Time. All counting and waiting goes through the monotonic count; the wall
// clock (local date and time) only names things and shows the time to people.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, never going back.
    virtual std::int64_t milliseconds() const = 0;
    // Seconds (fractional) on the same monotonic clock.
    double seconds() const { return static_cast<double>(milliseconds()) / 1000.0; }
    // The local date and time of the wall clock (the runtime's Now); it may jump.
    virtual QDateTime localDateTime() const = 0;
};

// Pausing. sleep() blocks everything; processEvents() runs the pending window,
// timer and socket events once (the building block of the waits that keep the
// table alive).
class Pacer {
public:
    virtual ~Pacer() = default;
    virtual void sleep(int milliseconds) = 0;
    virtual void processEvents() = 0;
};

// The program's one random generator.
class Random {
public:
    virtual ~Random() = default;
    // A value in [0, 1), as the runtime's Rnd gives.
    virtual double next() = 0;
};

// Modal message boxes. The buttons and answers follow the runtime's MsgBox codes.
class Dialogs {
public:
    enum Buttons { Ok = 0, OkCancel = 1, YesNo = 4 };
    enum Answer { AnswerOk = 1, AnswerCancel = 2, AnswerYes = 6, AnswerNo = 7 };
    enum Icon { NoIcon = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };
    virtual ~Dialogs() = default;
    virtual int messageBox(const QString& text, int buttons = Ok, int icon = NoIcon,
                           const QString& title = QString()) = 0;
};

// Ending the program. The caller restores what must be restored first; end() does
// not return in the program (tests observe the call and unwind with ProgramEnded).
class Terminator {
public:
    virtual ~Terminator() = default;
    [[noreturn]] virtual void end(int exitCode = 0) = 0;
    // An end the user did not ask for: one line on standard error saying why, then
    // the end with status 1.
    [[noreturn]] virtual void fail(const QString& why) = 0;
    // An end the server orders that no window tells of: one line on standard error
    // saying why, before the end with status 0 that follows.
    virtual void announce(const QString& why) = 0;
};

// Thrown by test terminators so that a path that ends the program stops there.
struct ProgramEnded {
    int exitCode;
};

// The size of the primary screen in pixels.
class Screen {
public:
    virtual ~Screen() = default;
    virtual int widthPixels() const = 0;
    virtual int heightPixels() const = 0;
};

// Whether another instance of the program is running (the runtime's PrevInstance).
class SingleInstance {
public:
    virtual ~SingleInstance() = default;
    // Claims the instance for this process; false when another instance holds it.
    virtual bool claim() = 0;
};

// Opening web pages and starting programs; never through a shell.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual bool openUrl(const QString& url) = 0;
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
};

// The program folder, split in two where the player cannot write it. The
// installed folder holds what the client reads and starts (sounds, the shipped
// quick phrases, plug-ins, programs); the player's folder takes what the client
// writes (the round history, photos, the video setting) and the files the player
// keeps (an edited chat.ini). Run from a build folder both are one folder;
// $ORVANE_HOME names the player's folder only. Paths are given the Windows way ("\photo\x.bmp",
// "vidiosetting.ini") and come back with "/" separators.
class ProgramFolder {
public:
    // The empty file that the install puts beside the installed client: with it
    // the client is installed whoever runs it (root can write any folder).
    static constexpr char kInstalledMarker[] = "orvane.installed";

    virtual ~ProgramFolder() = default;
    virtual QString installedFolder() const = 0;
    // Empty when the client is installed and the player's folder cannot be used:
    // then nothing is written.
    virtual QString playerFolder() const { return installedFolder(); }

    // A file or folder of the installation only, never looked up elsewhere: 1.wav, the
    // sounds in ..\common\music\ and ..\common\pelloramj\, the music plug-in
    // ..\..\plugin\tolvane.exe (the props plug-in goes by installedFolder()).
    QString installedPath(const QString& windowsPath) const;
    // A file or folder of the player's own that the client writes and reads back
    // (info.qx, the round history, removed when leaving the table; photo\, made at
    // the first photo); empty when there is no player's folder.
    QString playerPath(const QString& windowsPath) const;
    // A file the client only reads, or a player may have made their own (chat.ini,
    // vidiosetting.ini): the player's copy when there is a usable one, else the
    // installed one. What lies there in place of a usable copy (folder_file.h) is left
    // alone, and why goes to `skippedOwn`.
    QString readPath(const QString& windowsPath, std::optional<FileSkip>* skippedOwn = nullptr) const;
    // Whose a path of the folders is: the player's when it lies in the player's folder
    // (the one folder of a build folder, or $ORVANE_HOME), else the install's.
    FileKeeper keeperOf(const QString& path) const;
    // Why this run saves nothing (no player's folder, or one that cannot be written);
    // empty when it saves.
    virtual QString unsavedReason() const { return {}; }
};

// A TCP connection shaped like the socket control the client was written for:
// State 7 is connected, 0 closed (also after the peer closed), 9 after an error;
// events arrive on the UI thread, and a handler may call Close() or Connect().
// SendData while not connected raises run-time error 40006; Close() drops the
// bytes not taken yet and raises no Close event (that one reports the peer).
class TcpSocket {
public:
    enum State {
        Closed = 0,
        Open = 1,
        Listening = 2,
        ConnectionPending = 3,
        ResolvingHost = 4,
        HostResolved = 5,
        Connecting = 6,
        Connected = 7,
        Closing = 8,
        Error = 9
    };
    virtual ~TcpSocket() = default;
    virtual int State() const = 0;
    virtual void Connect(const QString& remoteHost, int remotePort) = 0;
    virtual void Close() = 0;
    virtual void SendData(const QByteArray& data) = 0;
    // Takes the bytes that have arrived and not been taken yet, at most `maxBytes`
    // (every one when negative); the rest wait for the next call. Bytes that arrived
    // before a close stay until taken or until the next Connect.
    virtual QByteArray GetData(qsizetype maxBytes) = 0;
    // How many arrived bytes wait to be taken.
    virtual qsizetype BytesWaiting() const = 0;

    // Events.
    std::function<void(int bytesTotal)> onDataArrival;
    std::function<void()> onConnect;
    std::function<void()> onClose;
    std::function<void(int number, const QString& description)> onError;
};

// Shows web pages in the web page areas of the windows (the banners). A loader
// that cannot show a page reports a navigation error for it; page events always
// arrive after Navigate has returned, as a browser's do.
class WebPages {
public:
    virtual ~WebPages() = default;
    // From now on every address the area is asked for goes to this loader.
    virtual void attach(ui::WebBrowser& area) = 0;
};

// One sound loaded from a WAV file, shaped like the sound buffers the client was
// written for. Volumes are attenuations in hundredths of a decibel (0 = full,
// -10000 silent). Each call answers false when the device refused it.
class SoundBuffer {
public:
    virtual ~SoundBuffer() = default;
    // Starts playing from the current position, once or looping without end.
    virtual bool Play(bool looping) = 0;
    virtual bool Stop() = 0;
    virtual bool SetVolume(int hundredthsOfDecibel) = 0;
    // Moves the play position; 0 is the start.
    virtual bool SetCurrentPosition(int position) = 0;
};

// The sound device. Several buffers play mixed at the same time; playing never blocks.
class Audio {
public:
    virtual ~Audio() = default;
    // Opens the device; false when there is none.
    virtual bool open() = 0;
    // A buffer made from a WAV file; null when the file cannot be loaded (an empty
    // name included) or no device is open.
    virtual std::unique_ptr<SoundBuffer> CreateSoundBufferFromFile(const QString& path) = 0;
};

// The set of services a Client is built on.
struct Services {
    Clock* clock = nullptr;
    Pacer* pacer = nullptr;
    Random* random = nullptr;
    Dialogs* dialogs = nullptr;
    Terminator* terminator = nullptr;
    Screen* screen = nullptr;
    SingleInstance* singleInstance = nullptr;
    Launcher* launcher = nullptr;
    ProgramFolder* programFolder = nullptr;
    TcpSocket* gameSocket = nullptr;
    Audio* audio = nullptr;
    // The link with the lobby window; none means there is no lobby to talk to.
    LobbyLink* lobby = nullptr;
    // The control toolkit's seams: what drives timers, what shows forms on
    // screen (none: forms stay headless), what runs modal windows.
    ui::TimerHost* timers = nullptr;
    ui::ViewFactory* views = nullptr;
    ui::ModalLoop* modalLoop = nullptr;
    // Loads the banners' pages; none: the banners are never shown.
    WebPages* webPages = nullptr;
    // The video control library; none: the video controls are absent.
    VideoLibrary* videoLibrary = nullptr;
};

// The Services of a bundle that holds one of each service under the field names above
// (the Qt bundle of the program, the fakes of the tests).
template <typename Bundle> Services servicesOf(Bundle& bundle) {
    Services s;
    s.clock = &bundle.clock;
    s.pacer = &bundle.pacer;
    s.random = &bundle.random;
    s.dialogs = &bundle.dialogs;
    s.terminator = &bundle.terminator;
    s.screen = &bundle.screen;
    s.singleInstance = &bundle.singleInstance;
    s.launcher = &bundle.launcher;
    s.programFolder = &bundle.programFolder;
    s.gameSocket = &bundle.gameSocket;
    if constexpr (requires { bundle.timers; }) s.timers = &bundle.timers;
    if constexpr (requires { bundle.views; }) s.views = &bundle.views;
    if constexpr (requires { bundle.modalLoop; }) s.modalLoop = &bundle.modalLoop;
    if constexpr (requires { bundle.webPages; }) s.webPages = &bundle.webPages;
    if constexpr (requires { bundle.audio; }) s.audio = &bundle.audio;
    if constexpr (requires { bundle.lobby; }) s.lobby = &bundle.lobby;
    if constexpr (requires { bundle.videoLibrary; }) s.videoLibrary = &bundle.videoLibrary;
    return s;
}

} // namespace platform
