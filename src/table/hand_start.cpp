// The start of a hand on screen: the wall built face down, the dice roll, the
// seat-wind draw when the table is complete, and the compass.
#include "table/table.h"

#include "client/client.h"
#include "shell/general.h"

#include <algorithm>

namespace table {

namespace {

// Sound effects by their entry in the sound file table.
constexpr int kSoundDraw = 3;
constexpr int kSoundShuffle = 4;
constexpr int kSoundDice = 5;

// Dice-roll frames: 0..5 the faces one to six, 6..15 the tumbling frames.
constexpr int kFirstTumblingFrame = 6;
constexpr int kTumblingFrames = 10;

} // namespace

void Table::playEffect(int entry) {
    chat::Chat& chat = m_client.chat;
    if (chat.g_bSoundOn == -1) chat.PlaySoundFile(chat.g_sSoundFile[entry], 0);
}

int Table::randomBelow(int n) { return static_cast<int>(m_client.services().random->next() * n); }

bool Table::StartHandDisplay() {
    shell::Shell& shell = m_client.shell;
    try {
        playEffect(kSoundShuffle);
        // Stack 0 of every side face down...
        const int firstStack[8][2] = {{1, 8}, {0, 8}, {29, 44}, {28, 44}, {57, 80}, {56, 80}, {84, 116}, {85, 116}};
        for (const auto& [image, picture] : firstStack)
            ShowTileImage(static_cast<rt::Integer>(image), static_cast<rt::Integer>(picture));
        // ...then the other stacks take its pictures, growing on all four sides at once.
        shell::MainForm& f = form();
        const int from[8] = {1, 0, 29, 28, 57, 56, 84, 85};
        for (int s = 1; s <= 13; ++s) {
            for (int source : from) {
                ui::Image& tile = f.MJ_Image[2 * s + source];
                tile.setPicture(f.MJ_Image[source].picture());
                tile.setVisible(true);
            }
            if (!shell.WaitAtTable(0.01f)) return false;
        }

        shell.g_lLobbyHwnd = shell.FindLobbyWindow();
        if (shell.g_lLobbyHwnd != 0) shell.PostToLobby(shell::Shell::LobbyMsgHandStart);

        g_iHiddenKongImage.fill(0);
        g_iHiddenKongTile.fill(0);
        g_byHiddenKongView.fill(0);
        g_byHiddenKongCount = 0;
        g_iMeldLogCount = 0;
        g_iResultFrames = 0;
        g_iHiddenWallTile.fill(0);
        g_iHiddenWallImage.fill(0);
        g_byHiddenWallCount = 0;
    } catch (const rt::RuntimeError&) { shell.RestoreLobbyAndEnd(); }
    return true;
}

bool Table::RollDice(Values& dice) {
    shell::MainForm& f = form();
    shell::Shell& shell = m_client.shell;
    f.Label3.setCaption(QString());
    playEffect(kSoundDice);

    ui::Image& die0 = f.Sai_Image[0];
    ui::Image& die1 = f.Sai_Image[1];
    const auto showDice = [&] {
        die0.Move(scaleX(400), scaleY(284));
        die1.Move(scaleX(560), scaleY(284));
        die0.setVisible(true);
        die1.setVisible(true);
    };
    // The face of a value 1..6; a value above six, which the server does not send, shows six.
    const auto face = [&](rt::Integer value) -> const ui::Picture& {
        return f.SZ_Image[std::clamp<int>(value, 1, 6) - 1].picture();
    };
    const auto hideDice = [&] {
        die0.setVisible(false);
        die1.setVisible(false);
    };
    // False once the table was left during the roll; its dice go with it.
    const auto roll = [&](rt::Integer first, rt::Integer second) {
        const int n = randomBelow(5) + 20;
        for (int j = 0; j <= n; ++j) {
            die0.setPicture(f.SZ_Image[kFirstTumblingFrame + randomBelow(kTumblingFrames)].picture());
            die1.setPicture(f.SZ_Image[kFirstTumblingFrame + randomBelow(kTumblingFrames)].picture());
            if (j == n) {
                die0.setPicture(face(first));
                die1.setPicture(face(second));
            }
            if (!shell.WaitAtTable(0.002f)) {
                hideDice();
                return false;
            }
        }
        return true;
    };

    for (int i : {0, 1})
        if (dice[i] == 0) dice[i] = 1;
    showDice();
    if (!roll(dice[0], dice[1])) return false;
    shell.SleepSeconds(0.6f);
    hideDice();

    shell.SleepSeconds(0.6f);
    playEffect(kSoundDice);
    showDice();
    for (int i : {2, 3})
        if (dice[i] == 0) dice[i] = 1;
    if (!roll(dice[2], dice[3])) return false;
    shell.SleepSeconds(0.6f);
    hideDice();
    return true;
}

void Table::ShowSeatDraw(rt::Integer ownSeatIndex) {
    shell::MainForm& f = form();
    shell::Shell& shell = m_client.shell;
    playEffect(kSoundDraw);
    // Four standing backs side by side in the middle of the table surface.
    const rt::Integer width = g_iTileWidth[0];
    const rt::Integer height = g_iTileHeight[0];
    const rt::Integer x0 = rt::CInt(f.Pic1.ScaleWidth() / 2 - 2 * width);
    const rt::Integer y0 = rt::CInt(f.Pic1.ScaleHeight() / 2 - height);
    for (int i = 0; i <= 3; ++i) {
        ui::Image& tile = f.MJ_Image[i];
        tile.setHeight(height);
        tile.setWidth(width);
        tile.setLeft(x0 + i * width);
        tile.setTop(y0);
        ShowTileImage(static_cast<rt::Integer>(i), standingBackPicture(0));
    }
    shell.SleepSeconds(0.5f);
    // One turns into the large face of the own seat's wind: 北, 西, 南, 東 for seats 0..3.
    const int k = randomBelow(4);
    ShowTileImage(static_cast<rt::Integer>(k), rt::CInt(147 - ownSeatIndex));
    shell.SleepSeconds(0.5f);
    for (int i = 0; i <= 3; ++i) f.MJ_Image[i].setVisible(false);
}

void Table::ShowCompass() {
    shell::MainForm& f = form();
    shell::Shell& shell = m_client.shell;
    // Errors are ignored one statement at a time; the compass shows in any case.
    try {
        if (Players[0].SeatBit == 0) Players[0].SeatBit = 1;
    } catch (const rt::RuntimeError&) {}
    try {
        const int seat = shell::SeatBitIndex(Players[0].SeatBit);
        shell.LoadGifResource(rt::CIntText(shell.g_sPicCompass[seat]), QStringLiteral("GIF"), f.ZhiNan);
    } catch (const rt::RuntimeError&) {}
    f.ZhiNan.setVisible(true);
}

} // namespace table
