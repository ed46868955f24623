// Every Qt/Linux service of the program in one bundle, wired into platform::Services.
#pragma once

#include "platform/lobby_link.h"
#include "platform/platform.h"
#include "platform/qt/qt_audio.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_web_pages.h"
#include "platform/qt_clock.h"
#include "platform/qt_launcher.h"
#include "platform/qt_pacer.h"
#include "platform/qt_program_folder.h"
#include "platform/qt_random.h"
#include "platform/qt_screen.h"
#include "platform/qt_single_instance.h"
#include "platform/qt_socket.h"
#include "platform/qt_terminator.h"
#include "platform/video_library.h"
#include "ui/qt/qt_timer_host.h"
#include "ui/qt/qt_view.h"

#include <QTranslator>

namespace platform {

// Made once in main() after the QApplication; lives as long as the Client built on it.
// Ending the program through the terminator releases the instance lock first.
struct QtPlatform {
    QtPlatform();
    QtPlatform(const QtPlatform&) = delete;
    QtPlatform& operator=(const QtPlatform&) = delete;

    // Qt's own texts in the program's language, for as long as the program runs.
    QTranslator qtTranslation;

    QtClock clock;
    QtPacer pacer;
    QtRandom random;
    QtDialogs dialogs;
    QtTerminator terminator;
    QtScreen screen;
    QtSingleInstance singleInstance;
    QtLauncher launcher;
    QtProgramFolder programFolder;
    QtTcpSocket gameSocket;
    // The machine's sound output; without one the client switches its sound off.
    QtAudio audio;
    // The control toolkit's timers, windows and modal loop.
    ui::qt::QtTimerHost timers;
    ui::qt::QtViewFactory views;
    ui::qt::QtModalLoop modalLoop;
    // The banners' pages; the engine is loaded at the first page asked for.
    QtWebPages webPages{QtWebPages::besideProgram()};
    QtLobbyLink lobby;
    VideoLibrary videoLibrary{VideoLibrary::besideProgram()};

    Services services();
};

} // namespace platform
