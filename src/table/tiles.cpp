// Tile codes and pictures: the picture of a tile in a view, painting one tile
// picture, sorting and repainting a concealed run, the own-hand slot searches and
// the tiles' names.
#include "table/table.h"

#include "client/client.h"
#include "shell/general.h"

#include <vector>

namespace table {

int facePicture(int view, rt::Integer code) {
    return view * 36 + shell::SeatBitIndex(static_cast<rt::Byte>(suitOf(code))) * 9 + rankOf(code) - 1;
}

Table::Table(Client& client) : m_client(client) {}

shell::MainForm& Table::form() const { return m_client.MainForm; }

double Table::scaleX(double design) const { return static_cast<float>(design * m_client.shell.g_fScaleX); }

double Table::scaleY(double design) const { return static_cast<float>(design * m_client.shell.g_fScaleY); }

rt::Integer Table::scaledIntX(double design) const { return rt::CInt(design * m_client.shell.g_fScaleX); }

rt::Integer Table::scaledIntY(double design) const { return rt::CInt(design * m_client.shell.g_fScaleY); }

void Table::ShowTileImage(rt::Integer imageIndex, rt::Integer pictureIndex) {
    // Outside the tables (negatives too) nothing changes.
    if (imageIndex < 0 || imageIndex >= kTileCount || pictureIndex < 0 || pictureIndex >= kTilePictureCount) return;
    shell::Shell& shell = m_client.shell;
    ui::Image& picture = form().MJ_Image[imageIndex];
    // A picture that does not load leaves the old one; the tile shows all the same.
    shell.LoadGifResource(rt::CIntText(shell.g_sPicTile[pictureIndex]), QStringLiteral("GIF"), picture);
    picture.setVisible(true);
}

void Table::SortAndShowHand(rt::Byte seatView, rt::Integer count) {
    Player& p = Players[seatView];
    const int first = p.FirstConcealed;
    const int last = first + count - 1;

    std::vector<rt::Integer> before;
    if (seatView == 0)
        for (int k = first; k <= last; ++k) before.push_back(p.Tiles[k].Tile);

    // Exchange sort on the codes only: each picture keeps its slot and takes a new face.
    for (int i = first; i <= last - 1; ++i)
        for (int j = i + 1; j <= last; ++j) {
            rt::Integer& a = p.Tiles[i].Tile;
            rt::Integer& b = p.Tiles[j].Tile;
            if (suitOf(a) < suitOf(b) || (suitOf(a) == suitOf(b) && rankOf(a) > rankOf(b))) std::swap(a, b);
        }

    const bool keepUnmoved = seatView == 0 && g_iWildTile > 0;
    for (int k = first; k <= last; ++k) {
        const TileSlot& slot = p.Tiles[k];
        if (keepUnmoved && slot.Tile == before[static_cast<std::size_t>(k - first)]) continue;
        const int picture = facePicture(seatView, slot.Tile) + (seatView == 0 ? 144 : 0);
        ShowTileImage(slot.Image, rt::CInt(picture));
    }
}

rt::Integer Table::FindHandSlot(rt::Integer imageIndex) {
    const Player& own = Players[0];
    for (int k = own.FirstConcealed; k <= own.FirstConcealed + own.ConcealedCount - 1; ++k)
        if (own.Tiles[k].Image == imageIndex) return static_cast<rt::Integer>(k);
    return -1;
}

bool Table::HandHasControl(rt::Integer imageIndex) { return FindHandSlot(imageIndex) >= 0; }

QString Table::GetTileName(rt::Integer rank, rt::Integer suitBit) {
    switch (suitBit) {
    case kSuitBamboo: return QString::number(rank) + QStringLiteral("条");
    case kSuitCharacters: return QString::number(rank) + QStringLiteral("万");
    case kSuitCircles: return QString::number(rank) + QStringLiteral("筒");
    case kSuitHonours: return rank == 6 ? QStringLiteral("发财") : QString();
    default: return QString();
    }
}

} // namespace table
