// The watched table's claims: chow, pung, the kongs and the win, with the claim word
// in the seat's bubble and its spoken call once a snapshot has been loaded, the meld
// bookkeeping in the claimant's record, the pictures moved to its meld area, and the
// side seats' hands re-stacked.
#include "onlooker/onlooker.h"

#include "client/client.h"
#include "onlooker/places.h"
#include "protocol/command_catalogue.h"
#include "shell/general.h"

namespace onlooker {

namespace {

// Meld sizes of views 0..3, design pixels.
constexpr double kMeldWidth[4] = {45, 45, 34, 45};
constexpr double kMeldHeight[4] = {56, 35, 40, 35};
constexpr rt::Long kGreen = 0x00FF00;
constexpr rt::Long kRed = 0x0000FF;

struct ClaimWord {
    int picture;
    const char* voiceSuffix;
};

} // namespace

void Onlooker::OnlookerApplyClaim(rt::Integer operation, rt::Byte seatBit, table::ClaimTiles& tiles) {
    table::Table& t = m_client.table;
    shell::Shell& sh = m_client.shell;
    shell::MainForm& f = m_client.MainForm;
    const double sx = sh.g_fScaleX, sy = sh.g_fScaleY;
    for (int v = 0; v <= 3; ++v) {
        t.g_iTileWidth[v] = scaledX(kMeldWidth[v]);
        t.g_iTileHeight[v] = scaledY(kMeldHeight[v]);
    }
    try {
        const int view = viewOf(seatBit);
        rt::Array<rt::Integer, 0, 2> rank, suit;
        for (int i = 0; i <= 2; ++i) {
            rank[i] = static_cast<rt::Integer>(tiles[i] & 15);
            suit[i] = static_cast<rt::Integer>((tiles[i] / 16) & 15);
        }
        const bool redDragon = suit[2] == table::kSuitHonours && rank[2] == 5;

        // The claim word, the spoken call and the pause (never for the watched seat).
        if (view != 0 && g_bSnapshotLoaded != 0) {
            ui::Image& b = f.Speak[view - 1];
            if (operation > 1) {
                switch (view) {
                case 1: b.Move(8 * sx, 280 * sy); break;
                case 2: {
                    const ui::Image& tou = f.Tou[2];
                    b.Move(tou.Left() + 0.8 * tou.Width(), tou.Top() + tou.Height() + 35 * sy);
                    break;
                }
                default: b.Move(936 * sx, 280 * sy); break;
                }
                f.Words.Move(b.Left() + 0.17 * b.Width(), b.Top() + 0.24 * b.Height());
                b.setVisible(true);
                f.Words.setVisible(true);
                b.ZOrder(0);
                f.Words.ZOrder(0);
            }
            ClaimWord word{-1, ""};
            switch (operation) {
            case protocol::OpChow: word = {0, "01.wav"}; break;
            case protocol::OpPung: word = {1, "02.wav"}; break;
            case protocol::OpExposedKong: word = {2, "03.wav"}; break;
            case protocol::OpConcealedKong: word = {3, "03.wav"}; break;
            case protocol::OpAddedKong:
                if (redDragon) word = {4, "04.wav"};
                else if (tiles[2] == t.g_iWildTile) word = {5, "05.wav"};
                else word = {6, "03.wav"};
                break;
            case protocol::OpWin: word = {7, "09.wav"}; break;
            default: break;
            }
            chat::Chat& chat = m_client.chat;
            QString voice;
            if (word.picture >= 0) {
                sh.LoadGifResource(rt::CIntText(sh.g_sPicClaimWord[word.picture]), QStringLiteral("GIF"), f.Words);
                if (chat.g_bSoundOn != 0)
                    voice = chat.VoiceFileName(sh.Users[view], QString::fromLatin1(word.voiceSuffix));
            }
            if (chat.g_bSoundOn != 0) {
                chat.PlaySoundFile(voice, 0);
                chat.SetSoundVolume(3000);
            }
            sh.SleepSeconds(2);
            b.setVisible(false);
            f.Words.setVisible(false);
        }

        table::Player& p = t.Players[view];
        const rt::Integer X = p.HandX, Y = p.HandY;
        const rt::Integer n = p.NextMeldSlot, fc = p.FirstConcealed, r = p.ConcealedCount;
        const rt::Integer w = t.g_iTileWidth[view], h = t.g_iTileHeight[view];
        const auto image = [&](rt::Integer index) -> ui::Image& { return f.MJ_Image[index]; };
        const auto face = [&](int i) { return rt::CInt(table::facePicture(view, tiles[i])); };
        // The discarder's next discard goes where the claimed one lay. After a snapshot
        // restore the claimed discard may be unknown: no row moves and it has no picture.
        const auto takeLastDiscard = [&] {
            if (t.g_iLastDiscardImage < 0) return;
            table::Player& discarder = t.Players[t.g_byDiscardView];
            discarder.DiscardX = t.g_vLastDiscardX;
            discarder.DiscardY = t.g_iLastDiscardY;
            if (t.g_byDiscardView == 3) t.g_iDiscardCount = rt::subInt(t.g_iDiscardCount, 1);
        };
        // A meld tile of slot s at its place in the claimant's meld row.
        const auto placeMeld = [&](ui::Image& m, int s, bool order) {
            switch (view) {
            case 0:
                m.Move(X + s * (w - 2 * sx), Y);
                if (order) m.ZOrder(0);
                break;
            case 1:
                m.Move(X - 5 * sx * s, Y + s * (h - 17 * sy));
                m.ZOrder(0);
                break;
            case 2: m.Move(X - s * w, Y); break;
            default:
                m.Move(X - 5 * sx * s - 10 * sx, Y - s * (h - 17 * sy));
                m.ZOrder(1);
                break;
            }
        };

        switch (operation) {
        case protocol::OpChow:
        case protocol::OpPung: {
            takeLastDiscard();
            p.Tiles[n - 2] = p.Tiles[fc];
            p.Tiles[n - 1] = p.Tiles[fc + 1];
            p.Tiles[n].Image = t.g_iLastDiscardImage;
            if (operation == protocol::OpPung)
                for (int k = 0; k <= 2; ++k) {
                    p.Tiles[n - 2 + k].State = table::kSlotPung;
                    p.Tiles[n - 2 + k].Tile = tiles[k];
                }
            p.Tiles[fc + r] = p.Tiles[fc + 2];
            p.ConcealedCount = rt::subInt(r, 2);
            p.FirstConcealed = rt::addInt(fc, 3);
            for (int k = 2; k >= 0; --k) {
                const int s = n - k;
                const rt::Integer img = p.Tiles[s].Image;
                if (img < 0) continue;
                ui::Image& m = image(img);
                m.setHeight(h);
                m.setWidth(w);
                placeMeld(m, s, true);
                t.ShowTileImage(img, face(2 - k));
            }
            p.NextMeldSlot = rt::addInt(n, 3);
            // The tile moved to the end of the run stands at the end of the hand.
            if (view != 0)
                placeConcealed(m_client, view, p.FirstConcealed + p.ConcealedCount - 1,
                               image(p.Tiles[p.FirstConcealed + p.ConcealedCount - 1].Image));
            break;
        }
        case protocol::OpExposedKong:
        case protocol::OpConcealedKong: {
            const bool concealed = operation == protocol::OpConcealedKong;
            t.g_bDrawFromHead = 0;
            if (!concealed) takeLastDiscard();
            p.Tiles[n] = p.Tiles[fc];
            p.Tiles[n - 1] = p.Tiles[fc + 1];
            p.Tiles[n - 2] = p.Tiles[fc + 2];
            if (concealed) t.g_iLastDiscardImage = p.Tiles[fc + r - 1].Image;
            // An exposed kong of an unknown discard (after a snapshot restore) has no fourth picture.
            ui::Image* fourth = t.g_iLastDiscardImage >= 0 ? &image(t.g_iLastDiscardImage) : nullptr;
            if (fourth) fourth->ZOrder(0);
            p.ConcealedCount = rt::subInt(r, 3);
            p.FirstConcealed = rt::addInt(fc, 3);
            for (int k = 2; k >= 0; --k) {
                ui::Image& m = image(p.Tiles[n - k].Image);
                m.setHeight(h);
                m.setWidth(w);
            }
            if (fourth) {
                fourth->setHeight(h);
                fourth->setWidth(w);
            }
            const rt::Integer back = static_cast<rt::Integer>(table::lyingBackPicture(view));
            for (int k = 2; k >= 0; --k) {
                const int s = n - k;
                const rt::Integer img = p.Tiles[s].Image;
                placeMeld(image(img), s, false);
                // The watched seat shows its kongs face up; a concealed kong of the
                // others lies face down.
                t.ShowTileImage(img, view == 0 ? face(2) : concealed ? back : face(2 - k));
            }
            const ui::Image& middle = image(p.Tiles[n - 1].Image);
            if (fourth && view == 2)
                fourth->Move(X - (n - 1) * w, Y - 18 * sy);
            else if (fourth)
                fourth->Move(middle.Left(), (view == 0 ? Y : middle.Top()) - 18 * sy);
            if (fourth && (view == 1 || view == 3)) fourth->ZOrder(0);
            t.ShowTileImage(t.g_iLastDiscardImage, view != 0 && concealed ? back : face(2));
            if (concealed) p.ConcealedCount = rt::subInt(p.ConcealedCount, 1);
            p.NextMeldSlot = rt::addInt(n, 3);
            break;
        }
        case protocol::OpAddedKong: {
            t.g_bDrawFromHead = 0;
            p.Tiles[n - 2] = p.Tiles[fc + r - 1];
            const rt::Integer img = p.Tiles[n - 2].Image;
            ui::Image& m = image(img);
            m.ZOrder(0);
            m.setHeight(h);
            m.setWidth(w);
            p.ConcealedCount = rt::subInt(r, 1);
            if (tiles[2] == 0x15 && p.RowCountA == 0) p.Tiles[0] = p.Tiles[n - 2];
            if (redDragon) {
                const rt::Integer a = p.RowCountA;
                m.Move(X - (view == 3 ? 10 * sx : 0), Y - 18 * a * sy);
                if (view != 2) t.g_iRowWallPos[view][a] = img;
                p.RowCountA = rt::addInt(a, 1);
                t.ShowTileImage(img, face(2));
                if (view == 1) m.ZOrder(1);
                if (view == 3) m.ZOrder(0);
            } else if (tiles[2] == t.g_iWildTile) {
                const rt::Integer b = p.RowCountB;
                switch (view) {
                case 0: m.Move(X + w - 2, Y - 18 * b * sy); break;
                case 1: m.Move(X - 5 * sx, Y + h - 17 * sy - 18 * b * sy); break;
                case 2: m.Move(X - w, Y - 18 * b * sy); break;
                default: m.Move(X - 15 * sx, Y - (h - 17) - 18 * b * sy); break;
                }
                if (view != 2) t.g_iRowWallPos[view][4 + b] = img;
                p.RowCountB = rt::addInt(b, 1);
                t.ShowTileImage(img, face(2));
                if (view == 1) m.ZOrder(1);
                if (view == 3) m.ZOrder(0);
            } else {
                // A kong on one of the seat's pungs: the tile lies on the pung's middle.
                for (int k = view == 0 ? 1 : 2; k <= n - 5; k += 3) {
                    if (p.Tiles[k].Tile != tiles[2] || p.Tiles[k].State != table::kSlotPung) continue;
                    const int mid = k + 1;
                    switch (view) {
                    case 0: m.Move(X + mid * (w - 2 * sx), Y - 18 * sy); break;
                    case 1: m.Move(X - 5 * sx * mid, Y + mid * (h - 17 * sy) - 17 * sy); break;
                    case 2: m.Move(X - mid * w, Y - 18 * sy); break;
                    default:
                        m.Move(image(p.Tiles[mid].Image).Left(), Y - mid * (h - 17 * sy) - 17 * sy);
                        break;
                    }
                    t.ShowTileImage(img, face(2));
                    break;
                }
            }
            break;
        }
        case protocol::OpWin:
            if (t.g_iWinnerPos >= 0) break;
            {
                results::ScoreForm& score = m_client.results.Score.get();
                for (int k = 0; k <= 3; ++k) score.ID[k].setForeColor(kGreen);
                t.g_iWinnerPos = static_cast<rt::Integer>(view);
                score.ID[view].setForeColor(kRed);
            }
            break;
        default: break;
        }

        // The side seats' lying hands overlap the right way again.
        if (view == 1 || view == 3) {
            const int z = view == 1 ? 0 : 1;
            const int first = p.FirstConcealed, last = p.FirstConcealed + p.ConcealedCount - 1;
            for (int s = first; s <= last; ++s) image(p.Tiles[s].Image).setVisible(false);
            for (int s = first; s <= last; ++s) {
                image(p.Tiles[s].Image).setVisible(true);
                image(p.Tiles[s].Image).ZOrder(z);
            }
            if (operation == protocol::OpAddedKong) {
                const auto row = [&](int from, int to, int order) {
                    for (int e = from; e <= to; ++e) image(t.g_iRowWallPos[view][e]).ZOrder(order);
                };
                if (view == 1) {
                    if (p.Tiles[1].Image >= 0) image(p.Tiles[1].Image).ZOrder(1);
                    if (p.RowCountB > 1) row(5, 4 + p.RowCountB - 1, 0);
                    if (p.Tiles[0].Image >= 0) {
                        row(0, p.RowCountA - 1, 1);
                        if (p.RowCountA > p.RowCountB) row(p.RowCountB, p.RowCountA - 1, 0);
                    }
                } else {
                    if (p.RowCountB > 0) row(4, 3 + p.RowCountB, 0);
                    if (p.RowCountA > 0) row(0, p.RowCountA - 1, 0);
                }
            }
        }
    } catch (const rt::RuntimeError&) {
        endProgram();
    }
}

} // namespace onlooker
