// The reveal after a win, the last part of a tile press: a face-down concealed kong
// of another seat turns face up where it lies; a wall tile that the end of the hand
// named turns face up and stands in a row in the middle of the table, the wall
// closing over its place. Nothing is sent.
#include "input/input.h"

#include "client/client.h"
#include "table/table.h"

namespace input {

void Input::RevealAfterWin(rt::Integer index) {
    table::Table& t = m_client.table;
    if (t.g_iWinnerPos < 0 || t.g_iWinnerPos > 3) return;
    shell::MainForm& f = m_client.MainForm;

    bool kongShown = false;
    rt::skipOnError([&] {
        for (int i = 0; i <= t.g_byHiddenKongCount - 1; ++i) {
            if (t.g_iHiddenKongImage[i] != index) continue;
            t.ShowTileImage(
                index, static_cast<rt::Integer>(table::facePicture(t.g_byHiddenKongView[i], t.g_iHiddenKongTile[i])));
            t.g_iHiddenKongImage[i] = -1;
            kongShown = true;
            return;
        }
    });
    if (kongShown) return;

    int entry = -1;
    rt::skipOnError([&] {
        for (int i = 0; i <= t.g_byHiddenWallCount - 1; ++i)
            if (t.g_iHiddenWallImage[i] == index) {
                entry = i;
                return;
            }
    });
    if (entry < 0) return;

    const rt::Integer T = t.g_iWallTail;
    const rt::Integer H = t.g_iWallHead;
    const rt::Integer R = m_client.onlooker.g_iRestoreWallPos;
    const auto onto = [&](rt::Integer a, rt::Integer b) {
        f.MJ_Image[a].Move(f.MJ_Image[b].Left(), f.MJ_Image[b].Top());
    };
    const auto toBack = [&](rt::Integer a) { f.MJ_Image[a].ZOrder(1); };
    // The far side of the wall (image \ 28 = 2) lies behind the tiles in front of it.
    const auto farSide = [](rt::Integer image) { return image / 28 == 2; };
    const bool tailOdd = T % 2 != 0;
    const bool indexOdd = index % 2 != 0;
    // The wall closes: an upper tile drops into the place of the lower one that left,
    // and at the tail the wild-tile indicator lying on the tail stack follows down.
    rt::skipOnError([&] {
        if (tailOdd && indexOdd && entry < 2) {
            onto(R, T);
            if (farSide(T)) toBack(R);
        } else if (indexOdd && entry >= 2 && index != H && t.g_iHiddenWallImage[entry - 1] > 0) {
            const rt::Integer upper = static_cast<rt::Integer>((index + 111) % 112);
            onto(upper, index);
            if (farSide(index)) toBack(upper);
        } else if (!tailOdd && indexOdd && entry < 2 && t.g_iHiddenWallImage[0] > 0) {
            onto(R, T);
            onto(T, static_cast<rt::Integer>((T + 1) % 112));
            if (farSide(T)) toBack(T);
        } else if (!tailOdd && indexOdd && entry < 2) {
            onto(R, index);
            if (farSide(index)) toBack(R);
        } else if (!tailOdd && !indexOdd && entry < 2) {
            onto(R, T);
        }
    });
    rt::skipOnError(
        [&] { t.ShowTileImage(index, static_cast<rt::Integer>(table::facePicture(0, t.g_iHiddenWallTile[entry]))); });
    rt::skipOnError([&] {
        const shell::Shell& s = m_client.shell;
        f.MJ_Image[index].Move(static_cast<float>((400 + 45 * entry) * s.g_fScaleX),
                               static_cast<float>(340 * s.g_fScaleY), static_cast<float>(45 * s.g_fScaleX),
                               static_cast<float>(60 * s.g_fScaleY));
    });
    rt::skipOnError([&] { t.g_iHiddenWallImage[entry] = -1; });
}

} // namespace input
