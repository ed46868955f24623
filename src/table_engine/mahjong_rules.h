// The rule engine of the demo table and the whole-hand tests: the 112 tiles the
// table deals, a shuffle (seeded for replays), the wall with its head and tail, the claims a
// seat may make on a discard or on its own turn, the winning-hand check with the
// wild tile standing in for any tile, and the computer players' simple rule.
// Headless and free of the client: the client only follows what a server says.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace tableengine {

// A tile code: high nibble the suit bit (1 honours, 2 bamboo, 4 characters,
// 8 circles), low nibble the rank.
using Tile = std::uint8_t;
constexpr Tile kGreenDragon = 0x16; // the one honour in play
constexpr int kTileCount = 112;

constexpr int suitOf(Tile t) { return t >> 4; }
constexpr int rankOf(Tile t) { return t & 0xF; }
constexpr bool isSuited(Tile t) { return suitOf(t) == 2 || suitOf(t) == 4 || suitOf(t) == 8; }

// The 108 suited tiles and four green dragons, in code order.
std::vector<Tile> fullTileSet();

// A random source whose sequence depends on the seed alone (not on the
// standard library's distributions), so a seed replays the same hands anywhere;
// or, made by `system()`, every draw from the system's random source, so no
// hand can be foreseen from another.
class SeededRandom {
public:
    explicit SeededRandom(std::uint32_t seed) : m_engine(seed) {}
    static SeededRandom system();
    // Uniform in 0..n-1 (n > 0).
    int below(int n);

private:
    SeededRandom() = default;
    std::mt19937 m_engine;
    bool m_system = false;
};

// Fisher-Yates over the whole vector.
void shuffleTiles(std::vector<Tile>& tiles, SeededRandom& random);

// The wall: 112 positions, stacks of two (2k the upper tile, 2k + 1 the lower).
// Draws take the head forwards; replacement draws after a kong take the tail
// backwards stack by stack, the even position of a stack first, as the table
// lays its pictures.
class Wall {
public:
    // tiles: the tile at each wall position; head: the even position of the
    // first draw.
    Wall(std::vector<Tile> tiles, int head);

    // The head after the dice: the break side counts from the dealer's seat
    // index; dice 1..6.
    static int breakPosition(int dealerSeatIndex, const std::array<int, 4>& dice);

    int remaining() const { return kTileCount - m_drawn; }
    bool empty() const { return remaining() == 0; }
    Tile drawHead();
    Tile drawTail();
    // The next n replacement tiles and the next n tiles of the head, without drawing.
    std::vector<Tile> peekTail(int n) const;
    std::vector<Tile> peekHead(int n) const;
    int head() const { return m_head; }
    int tail() const { return m_tail; }

    static int nextTail(int t) { return t % 2 == 1 ? (t + 109) % kTileCount : (t + 1) % kTileCount; }

private:
    std::vector<Tile> m_tiles;
    std::vector<bool> m_taken;
    int m_head;
    int m_tail;
    int m_drawn = 0;
};

enum class MeldKind { Chow, Pung, ExposedKong, ConcealedKong, AddedKong };

struct Meld {
    MeldKind kind;
    // Chows: the three tiles in rising order; the others: the tile three times.
    std::array<Tile, 3> tiles;
    bool isKong() const { return kind != MeldKind::Chow && kind != MeldKind::Pung; }
};

// One seat's tiles.
struct Hand {
    std::vector<Tile> concealed;
    std::vector<Meld> melds;

    int count(Tile t) const;
    bool remove(Tile t, int n = 1);
};

// Concealed tiles that form four sets and a pair after the melds already laid
// (so 3n + 2 of them), the wild tile standing in for any tile. wild 0: none.
bool isWinningHand(std::span<const Tile> concealed, Tile wild);

// The claims of a seat on another seat's discard. Chows only for the next seat
// in turn after the discarder (fromPrevious), never on honours.
struct DiscardClaims {
    std::vector<std::array<Tile, 3>> chows; // each the new meld in rising order
    bool pung = false;
    bool exposedKong = false;
    bool win = false;
    bool any() const { return !chows.empty() || pung || exposedKong || win; }
};
DiscardClaims claimsOnDiscard(const Hand& hand, Tile discard, bool fromPrevious, Tile wild);

// The claims on the own turn, with 3n + 2 tiles.
struct TurnClaims {
    std::vector<Tile> concealedKongs;
    std::vector<Tile> addedKongs;
    bool win = false;
    bool any() const { return !concealedKongs.empty() || !addedKongs.empty() || win; }
};
TurnClaims claimsOnTurn(const Hand& hand, Tile wild);

// Lays a meld from the hand: the concealed tiles it uses leave the hand (the
// claimed discard, if any, is not in it). False, and nothing changed, when the
// hand lacks them.
bool layChow(Hand& hand, const std::array<Tile, 3>& meld, Tile discard);
bool layPung(Hand& hand, Tile t);
bool layExposedKong(Hand& hand, Tile t);
bool layConcealedKong(Hand& hand, Tile t);
bool layAddedKong(Hand& hand, Tile t);

// The computer players' rule: win whenever possible, kong and pung whenever
// possible (never on the wild tile), no chows; discard the least connected tile,
// never the wild tile while another is left.
Tile chooseDiscard(const Hand& hand, Tile wild);

} // namespace tableengine
