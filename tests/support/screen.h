// Screen tests: a Client on fakes whose forms are real Qt windows (the offscreen
// platform), sample players on its table, and the PNGs a test saves to the folder
// ORVANE_SCREENSHOTS names, for people to judge. Without that folder the test skips.
#pragma once

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "support/fakes.h"
#include "ui/qt/qt_view.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <memory>

namespace support {

// The folder ORVANE_SCREENSHOTS names; empty when the tests run without one.
QString screenshotFolder();
// Saves a picture under `name` in that folder, made when missing. False when it could not.
bool saveScreenshot(const QImage& shot, const QString& name);

// The lobby's command line for `account` at the sample table (nothing listens at its port).
QString sampleCommandLine(const QString& account);

// A seat's panel showing a sample profile: the avatar of picture-table entry `avatar`, the
// name, the gold and, when given, the level.
void showPanel(Client& client, int pos, int avatar, const QString& name, int gold, const QString& level = {});

// The sample players' profiles: accounts ann, bob, cat and dan with their nicknames, avatars,
// sex, gold and level; a test adds titles and the rest.
std::array<protocol::server::UserInfoFields, 4> sampleProfiles();

// What a form's window shows (a null image, and a failure, when it has none).
QImage grabWindow(const ui::Form& form);
// The window of `base` with each form painted over it where it stands, translucent and
// shaped as it is.
QImage windowWith(const ui::Form& base, std::initializer_list<const ui::Form*> over);

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Makes the client on real windows; the platform (screen, lobby, clock) is set up before.
    Client& open();
    // Shows the main window, which runs the start-up with `command`.
    void show(const QString& command);
    // Both: the client as the lobby starts it.
    void start(const QString& command) {
        open();
        show(command);
    }
    // The large screen's start: the framed window, the table inside the frame.
    void frameLargeScreen();

    // Takes a server frame through the receive ring into the dispatcher.
    void receive(const protocol::CommandFrame& frame);
    // Four players seated through frames: the own profile (profiles[0]), then seat bit 1 << i
    // named and described by profiles[ofSeat[i]].
    void seatThroughFrames(const std::array<protocol::server::UserInfoFields, 4>& profiles,
                           std::array<int, 4> ofSeat = {0, 1, 2, 3});
    // The table cleared and a hand's display started, the wall from 30 to 28, the compass shown.
    void startSampleHand();

    // What a form's window shows (a null image, and a failure, when it has none).
    QImage grab(const ui::Form& form);
    // The main window with each form painted over it where it stands, translucent as it is.
    QImage tableWith(std::initializer_list<const ui::Form*> over);
    // Saves a picture under `name` in the screenshot folder.
    void save(const QImage& shot, const QString& name) {
        ASSERT_TRUE(saveScreenshot(shot, name)) << name.toStdString();
    }

    fakes::FakePlatform platform;
    ui::qt::QtViewFactory views;
    // The banners' page loader the client is made with; none: the banners stay hidden.
    platform::WebPages* webPages = nullptr;
    std::unique_ptr<Client> client;
};

} // namespace support
