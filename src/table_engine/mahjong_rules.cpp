#include "table_engine/mahjong_rules.h"

#include <QRandomGenerator>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace tableengine {

std::vector<Tile> fullTileSet() {
    std::vector<Tile> tiles;
    tiles.reserve(kTileCount);
    for (int suit : {2, 4, 8})
        for (int rank = 1; rank <= 9; ++rank)
            for (int copy = 0; copy < 4; ++copy) tiles.push_back(static_cast<Tile>(suit << 4 | rank));
    for (int copy = 0; copy < 4; ++copy) tiles.push_back(kGreenDragon);
    return tiles;
}

SeededRandom SeededRandom::system() {
    SeededRandom random;
    random.m_system = true;
    return random;
}

int SeededRandom::below(int n) {
    if (m_system) return static_cast<int>(QRandomGenerator::system()->bounded(static_cast<quint32>(n)));
    // Rejection keeps the draw uniform; the bound makes the loop finish.
    const auto range = static_cast<std::uint32_t>(n);
    const std::uint32_t limit = static_cast<std::uint32_t>(std::mt19937::max() - (std::mt19937::max() % range));
    for (;;) {
        const std::uint32_t x = m_engine();
        if (x < limit) return static_cast<int>(x % range);
    }
}

void shuffleTiles(std::vector<Tile>& tiles, SeededRandom& random) {
    for (int i = static_cast<int>(tiles.size()) - 1; i > 0; --i)
        std::swap(tiles[static_cast<std::size_t>(i)], tiles[static_cast<std::size_t>(random.below(i + 1))]);
}

// --- Wall ---------------------------------------------------------------------------

Wall::Wall(std::vector<Tile> tiles, int head)
    : m_tiles(std::move(tiles)), m_taken(kTileCount, false), m_head(head % kTileCount),
      m_tail((head + 110) % kTileCount) {
    if (m_tiles.size() != kTileCount) throw std::invalid_argument("a wall holds 112 tiles");
}

int Wall::breakPosition(int dealerSeatIndex, const std::array<int, 4>& dice) {
    const int side = (dealerSeatIndex + 13 - dice[0] - dice[1]) & 3;
    return 2 * (side * 14 + dice[0] + dice[1] + dice[2] + dice[3]) % kTileCount;
}

Tile Wall::drawHead() {
    if (empty()) throw std::logic_error("draw from an empty wall");
    // Where head and tail meet, the tail may have taken the head's tile already.
    while (m_taken[static_cast<std::size_t>(m_head)]) m_head = (m_head + 1) % kTileCount;
    const Tile t = m_tiles[static_cast<std::size_t>(m_head)];
    m_taken[static_cast<std::size_t>(m_head)] = true;
    m_head = (m_head + 1) % kTileCount;
    ++m_drawn;
    return t;
}

Tile Wall::drawTail() {
    if (empty()) throw std::logic_error("draw from an empty wall");
    while (m_taken[static_cast<std::size_t>(m_tail)]) m_tail = nextTail(m_tail);
    const Tile t = m_tiles[static_cast<std::size_t>(m_tail)];
    m_taken[static_cast<std::size_t>(m_tail)] = true;
    m_tail = nextTail(m_tail);
    ++m_drawn;
    return t;
}

std::vector<Tile> Wall::peekTail(int n) const {
    std::vector<Tile> out;
    for (int t = m_tail, steps = 0; static_cast<int>(out.size()) < std::min(n, remaining()) && steps < kTileCount;
         t = nextTail(t), ++steps)
        if (!m_taken[static_cast<std::size_t>(t)]) out.push_back(m_tiles[static_cast<std::size_t>(t)]);
    return out;
}

std::vector<Tile> Wall::peekHead(int n) const {
    std::vector<Tile> out;
    for (int t = m_head, steps = 0; static_cast<int>(out.size()) < std::min(n, remaining()) && steps < kTileCount;
         t = (t + 1) % kTileCount, ++steps)
        if (!m_taken[static_cast<std::size_t>(t)]) out.push_back(m_tiles[static_cast<std::size_t>(t)]);
    return out;
}

// --- Hands ----------------------------------------------------------------------------

int Hand::count(Tile t) const { return static_cast<int>(std::count(concealed.begin(), concealed.end(), t)); }

bool Hand::remove(Tile t, int n) {
    if (count(t) < n) return false;
    for (int i = 0; i < n; ++i) concealed.erase(std::find(concealed.begin(), concealed.end(), t));
    return true;
}

namespace {

using Counts = std::array<int, 256>;

// Every remaining tile forms sets (and one pair when needPair), wilds filling gaps.
bool formsSets(Counts& counts, int wilds, bool needPair) {
    int t = 0;
    while (t < 256 && counts[static_cast<std::size_t>(t)] == 0) ++t;
    if (t == 256) return needPair ? wilds >= 2 && (wilds - 2) % 3 == 0 : wilds % 3 == 0;
    auto& c = counts;
    const auto at = [&](int code) -> int& { return c[static_cast<std::size_t>(code)]; };
    // Use `n` of tile t (the rest filled by wilds) as a group of `size`.
    const auto trySame = [&](int size, bool pairNeeded) {
        for (int used = std::min(at(t), size); used >= 1; --used) {
            const int filled = size - used;
            if (filled > wilds) continue;
            at(t) -= used;
            const bool ok = formsSets(counts, wilds - filled, pairNeeded);
            at(t) += used;
            if (ok) return true;
        }
        return false;
    };
    if (needPair && trySame(2, false)) return true;
    if (trySame(3, needPair)) return true;
    // Chows that hold t as their lowest real tile: lower members are wilds.
    const Tile tile = static_cast<Tile>(t);
    if (!isSuited(tile)) return false;
    const int rank = rankOf(tile);
    for (int start = rank - 2; start <= rank; ++start) {
        if (start < 1 || start + 2 > 9) continue;
        int filled = 0;
        std::array<int, 3> taken{};
        for (int k = 0; k < 3; ++k) {
            const int code = (t & 0xF0) | (start + k);
            if (code >= t && at(code) > 0) {
                --at(code);
                taken[static_cast<std::size_t>(k)] = 1;
            } else {
                ++filled;
            }
        }
        bool ok = false;
        if (taken[static_cast<std::size_t>(rank - start)] && filled <= wilds)
            ok = formsSets(counts, wilds - filled, needPair);
        for (int k = 0; k < 3; ++k)
            if (taken[static_cast<std::size_t>(k)]) ++at((t & 0xF0) | (start + k));
        if (ok) return true;
    }
    return false;
}

} // namespace

bool isWinningHand(std::span<const Tile> concealed, Tile wild) {
    if (concealed.size() % 3 != 2) return false;
    Counts counts{};
    int wilds = 0;
    for (Tile t : concealed) {
        if (wild != 0 && t == wild)
            ++wilds;
        else
            ++counts[t];
    }
    return formsSets(counts, wilds, true);
}

DiscardClaims claimsOnDiscard(const Hand& hand, Tile discard, bool fromPrevious, Tile wild) {
    DiscardClaims claims;
    const int n = hand.count(discard);
    claims.pung = n >= 2;
    claims.exposedKong = n >= 3;
    if (fromPrevious && isSuited(discard)) {
        const int rank = rankOf(discard);
        for (int start = rank - 2; start <= rank; ++start) {
            if (start < 1 || start + 2 > 9) continue;
            std::array<Tile, 3> meld{};
            bool have = true;
            for (int k = 0; k < 3; ++k) {
                meld[static_cast<std::size_t>(k)] = static_cast<Tile>((discard & 0xF0) | (start + k));
                if (start + k != rank && hand.count(meld[static_cast<std::size_t>(k)]) == 0) have = false;
            }
            if (have) claims.chows.push_back(meld);
        }
    }
    std::vector<Tile> with = hand.concealed;
    with.push_back(discard);
    claims.win = isWinningHand(with, wild);
    return claims;
}

TurnClaims claimsOnTurn(const Hand& hand, Tile wild) {
    TurnClaims claims;
    std::vector<Tile> seen;
    for (Tile t : hand.concealed) {
        if (std::find(seen.begin(), seen.end(), t) != seen.end()) continue;
        seen.push_back(t);
        if (hand.count(t) == 4) claims.concealedKongs.push_back(t);
    }
    for (const Meld& m : hand.melds)
        if (m.kind == MeldKind::Pung && hand.count(m.tiles[0]) > 0) claims.addedKongs.push_back(m.tiles[0]);
    claims.win = isWinningHand(hand.concealed, wild);
    return claims;
}

bool layChow(Hand& hand, const std::array<Tile, 3>& meld, Tile discard) {
    std::vector<Tile> used;
    bool skipped = false;
    for (Tile t : meld) {
        if (!skipped && t == discard)
            skipped = true;
        else
            used.push_back(t);
    }
    if (!skipped || used.size() != 2) return false;
    if (used[0] == used[1] ? hand.count(used[0]) < 2 : hand.count(used[0]) < 1 || hand.count(used[1]) < 1) return false;
    for (Tile t : used) hand.remove(t);
    hand.melds.push_back({MeldKind::Chow, meld});
    return true;
}

namespace {
bool laySame(Hand& hand, Tile t, int fromHand, MeldKind kind) {
    if (!hand.remove(t, fromHand)) return false;
    hand.melds.push_back({kind, {t, t, t}});
    return true;
}
} // namespace

bool layPung(Hand& hand, Tile t) { return laySame(hand, t, 2, MeldKind::Pung); }
bool layExposedKong(Hand& hand, Tile t) { return laySame(hand, t, 3, MeldKind::ExposedKong); }
bool layConcealedKong(Hand& hand, Tile t) { return laySame(hand, t, 4, MeldKind::ConcealedKong); }

bool layAddedKong(Hand& hand, Tile t) {
    const auto pung = std::find_if(hand.melds.begin(), hand.melds.end(),
                                   [&](const Meld& m) { return m.kind == MeldKind::Pung && m.tiles[0] == t; });
    if (pung == hand.melds.end() || !hand.remove(t)) return false;
    pung->kind = MeldKind::AddedKong;
    return true;
}

Tile chooseDiscard(const Hand& hand, Tile wild) {
    // A tile's worth: copies of it, neighbours of its suit that it could join,
    // and most of all a run or pung it already completes.
    const auto worth = [&](Tile t) {
        int w = 3 * (hand.count(t) - 1);
        if (hand.count(t) >= 3) w += 4;
        if (isSuited(t))
            for (int start = rankOf(t) - 2; start <= rankOf(t); ++start)
                if (start >= 1 && start + 2 <= 9 && hand.count(static_cast<Tile>((t & 0xF0) | start)) > 0 &&
                    hand.count(static_cast<Tile>((t & 0xF0) | (start + 1))) > 0 &&
                    hand.count(static_cast<Tile>((t & 0xF0) | (start + 2))) > 0) {
                    w += 4;
                    break;
                }
        if (isSuited(t)) {
            for (int d : {-2, -1, 1, 2}) {
                const int r = rankOf(t) + d;
                if (r >= 1 && r <= 9 && hand.count(static_cast<Tile>((t & 0xF0) | r)) > 0)
                    w += (d == -1 || d == 1) ? 2 : 1;
            }
            if (rankOf(t) == 1 || rankOf(t) == 9) w -= 1;
        }
        return w;
    };
    std::optional<Tile> best;
    int bestWorth = 0;
    for (Tile t : hand.concealed) {
        if (wild != 0 && t == wild) continue;
        const int w = worth(t);
        if (!best || w < bestWorth || (w == bestWorth && t > *best)) {
            best = t;
            bestWorth = w;
        }
    }
    return best ? *best : hand.concealed.back();
}

} // namespace tableengine
