// The game protocol's vocabulary: every command number the client sends or acts
// on, with its name, direction and payload layout, and builders for the frames of
// both directions. Client code sends through the client-to-server builders; test
// servers and the demo table build what the server says with the others.
// docs/protocol.md lists every command with its builder and its handler.
#pragma once

#include "protocol/command_frame.h"
#include "protocol/user_info.h"
#include "runtime/runtime.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace protocol {

// Command numbers (frame byte 3; receivers read that byte alone).
enum Command : rt::Integer {
    CmdDealFour = 1,
    CmdDiscard = 2,
    CmdSeatName = 3,
    CmdHandStart = 4,
    CmdDrawTile = 5,
    CmdTurnPrompt = 6,
    CmdOperation = 7,
    CmdDealerCall = 8,
    CmdHandEnd = 9,
    CmdWildTile = 14,
    CmdRevealHands = 15,
    CmdContinue = 16,
    CmdHandResult = 17,
    CmdEnterTable = 18,
    CmdChat = 19,
    CmdUserInfo = 20,
    CmdUserLeft = 21,
    CmdServerNotice = 22,
    CmdPlayerReady = 23,
    CmdKeepAlive = 24,
    CmdReconnect = 28,
    CmdReconnectResult = 29,
    CmdTableSnapshot = 40,
    CmdRoundSetup = 41,
    CmdPropsInfo = 44,
    CmdPropsMessage = 45,
    CmdPropsScore = 46,
    CmdOwnGold = 91,
    CmdUserGold = 92,
};

enum class Direction { ToClient, ToServer, Both };

struct CommandEntry {
    Command number;
    std::string_view name;
    Direction direction;
    // The fields of the payload in brief; the handler's own code is binding.
    std::string_view payload;
};

// The catalogue itself, in the header so that the dispatcher checks its routes
// against it at compile time.
namespace detail {
inline constexpr auto kToClient = Direction::ToClient;
inline constexpr auto kToServer = Direction::ToServer;
inline constexpr auto kBoth = Direction::Both;

inline constexpr CommandEntry kCatalogue[] = {
    {CmdDealFour, "CmdDealFour", kToClient, "byte 6 seat; value(0..3) four tile codes"},
    {CmdDiscard, "CmdDiscard", kBoth,
     "sent: value(3) = tile Or &H4000; received: byte 6 seat, value(3) the tile, value(0) = 3 follow bubble"},
    {CmdSeatName, "CmdSeatName", kToClient, "byte 6 seat; bytes 16..31 its account name; four frames"},
    {CmdHandStart, "CmdHandStart", kToClient, "byte 6 dealer; value(0..3) two dice rolls; byte 18 dice doubling"},
    {CmdDrawTile, "CmdDrawTile", kToClient,
     "byte 6 seat; value(3) tile code; byte 16 = 1 previous discard not settled"},
    {CmdTurnPrompt, "CmdTurnPrompt", kToClient, "byte 6 seat; value(0) allowed-operation mask; byte 100 countdown"},
    {CmdOperation, "CmdOperation", kBoth,
     "byte 6 seat; value(0) operation bit; value(1..3) tiles (sent Or &H2000); sent: byte 17"},
    {CmdDealerCall, "CmdDealerCall", kBoth, "byte 6 seat; value(1) 头 count, value(3) 摸 count"},
    {CmdHandEnd, "CmdHandEnd", kToClient, "byte 6 seat; bytes 16..23 signed 64-bit amount; four frames"},
    {CmdWildTile, "CmdWildTile", kToClient, "value(2) wild tile; value(3) indicator tile"},
    {CmdRevealHands, "CmdRevealHands", kToClient,
     "byte 6 seat; value(3..0) up to four signed 16-bit tiles; bytes 16..20 hidden wall tiles"},
    {CmdContinue, "CmdContinue", kBoth,
     "sent: value(3) 1 ready, raw leave frame 0; received: value(3) 0 ask, 1 players left, 2 next table "
     "(reconnect id in 268..271), other a gold check"},
    {CmdHandResult, "CmdHandResult", kToClient, "byte 6 seat; signed 16-bit values; bytes 16..61 result row"},
    {CmdEnterTable, "CmdEnterTable", kBoth,
     "sent: raw login, byte 14 = 1, account from 16, credential from 32; received: value(3) result, value(1) turn "
     "seconds, byte 9 time-out limit, bytes 16..115 advert page"},
    {CmdChat, "CmdChat", kBoth,
     "value(0) kind, value(1) addressee seat bit, value(3) phrase; bytes 16.. text; 236..239 = 272 or 260 props"},
    {CmdUserInfo, "CmdUserInfo", kToClient,
     "byte 6 seat; bytes 16..233 profile; 208 ready; 234..237 wealth; 255 props"},
    {CmdUserLeft, "CmdUserLeft", kToClient, "bytes 16..31 account name; byte 8 first character shifted; byte 11"},
    {CmdServerNotice, "CmdServerNotice", kToClient, "bytes 16..215 notice text (GBK)"},
    {CmdPlayerReady, "CmdPlayerReady", kToClient, "bytes 16..31 account name; value(3) = 1 ready"},
    {CmdKeepAlive, "CmdKeepAlive", kToServer, "the own seat bit only"},
    {CmdReconnect, "CmdReconnect", kToServer, "the login frame with byte 3 = 28, echo tag, reconnect id in 268..271"},
    {CmdReconnectResult, "CmdReconnectResult", kToClient, "byte 15 = 1 accepted"},
    {CmdTableSnapshot, "CmdTableSnapshot", kToClient,
     "byte 6 seat; byte 7, value(1), value(3); bytes 16..63 tile entries; four frames"},
    {CmdRoundSetup, "CmdRoundSetup", kToClient,
     "byte 6 dealer seat; value(0..1) break; value(2) wild tile; value(3) indicator"},
    {CmdPropsInfo, "CmdPropsInfo", kToClient, "opaque, handed to the props plug-in"},
    {CmdPropsMessage, "CmdPropsMessage", kBoth, "opaque; sent as the props plug-in made it"},
    {CmdPropsScore, "CmdPropsScore", kToClient, "opaque, handed to the props plug-in"},
    {CmdOwnGold, "CmdOwnGold", kToClient, "byte 16 sign; bytes 17..24 amount (little-endian)"},
    {CmdUserGold, "CmdUserGold", kToClient, "as 91; bytes 25..41 account name (GBK)"},
};
} // namespace detail

// Every command, in number order.
constexpr std::span<const CommandEntry> commandCatalogue() { return detail::kCatalogue; }
// The entry of a number; none for a number the protocol does not list.
constexpr std::optional<CommandEntry> findCommand(rt::Integer number) {
    for (const CommandEntry& entry : detail::kCatalogue)
        if (entry.number == number) return entry;
    return std::nullopt;
}
// Whether the client acts on the command when the server sends it.
constexpr bool isInbound(const CommandEntry& entry) { return entry.direction != Direction::ToServer; }

// Operation bits of CmdOperation's value(0) (both directions) and of the turn
// prompt's mask.
enum Operation : rt::Integer {
    OpPass = 1,
    OpChow = 4,
    OpPung = 8,
    OpExposedKong = 16,
    OpConcealedKong = 32,
    OpAddedKong = 64,
    OpWin = 128,
};

// value(3) of CmdContinue.
enum ContinueKind : rt::Integer {
    ContinueLeave = 0, // client to server: leaving the table
    ContinueAsk = 0,   // server to client: asks to continue
    ContinueReady = 1, // client to server: ready for the next hand
    ContinuePlayersLeft = 1,
    ContinueNextTable = 2, // the next table is set up; carries the reconnect id
    ContinueGoldCheck = 3, // server to client: the gold check (so is any higher value)
};

// value(3) of CmdEnterTable's result.
enum EnterResult : rt::Integer { EnterAccepted = 1, EnterStartRefused = 2 };

// value(0) \ 8 of the props frames that may be parked after a hand end.
constexpr long long kPropsParkCodeA = 129;
constexpr long long kPropsParkCodeB = 386;

// Payload offsets (bytes of the 272-byte frame) by command.
namespace layout {
// Account names of seat, leave and ready frames: one byte per character, at most 16.
constexpr int kAccount = 16;
constexpr int kAccountBytes = 16;
// 18 login: byte 14 marks the request, the account from 16, the credential from 32.
constexpr int kLoginMark = 14;
constexpr int kLoginAccount = 16;
constexpr int kLoginCredential = 32;
// 18 result: byte 9 the time-out limit, bytes 16..115 the advert page name.
constexpr int kAutoHideLimit = 9;
constexpr int kAdPage = 16;
constexpr int kAdPageLast = 115;
// 4 hand start: byte 18 the dice doubling.
constexpr int kDiceDoubling = 18;
// 5 draw: byte 16 = 1 when the previous discard is not settled before the draw.
constexpr int kDrawNoSettle = 16;
// 6 turn prompt: byte 100 the countdown seconds.
constexpr int kPromptSeconds = 100;
// 7 claim (client to server): byte 17.
constexpr int kOperationExtra = 17;
// 9 hand end: signed 64-bit amount, little-endian.
constexpr int kHandEndAmount = 16;
// 9 hand end: byte 26 the fee percentage, bytes 27..46 the fee text.
constexpr int kFeePercent = 26;
constexpr int kFeeText = 27;
constexpr int kFeeTextBytes = 20;
// 15 reveal: bytes 16..20 the hidden wall tiles.
constexpr int kHiddenWall = 16;
constexpr int kHiddenWallCount = 5;
// 16 next table and 28 reconnect: the reconnect id, least significant byte first.
constexpr int kReconnectId = 268;
// 16 continue request: byte 11 = 1 for a table that changes seats at random,
// bytes 16..19 the wealth multiple (little-endian).
constexpr int kContinueSeatShuffle = 11;
constexpr int kContinueWealth = 16;
// 16 gold check: byte 11 holds the seat bits of the players sent to change room.
constexpr int kGoldChangeRoom = 11;
// 17 hand result: the result row, bytes 16..61.
constexpr int kResultRow = 16;
constexpr int kResultRowLast = 61;
// 19 chat: the text from 16 (sent: at most 100 characters); received props
// messages are marked by 272 or 260 in bytes 236..239 (big-endian).
constexpr int kChatText = 16;
constexpr int kChatMaxChars = 100;
constexpr int kChatPropsMarker = 236;
// 20 user information: the profile 16..233; byte 208 ready, 234..237 the wealth
// multiple (little-endian), 238 the rule caption, 255 no props at this table.
constexpr int kProfile = 16;
constexpr int kProfileAccount = 168;
constexpr int kProfileReady = 208;
constexpr int kWealthMultiple = 234;
constexpr int kRuleCaption = 238;
constexpr int kNoProps = 255;
// 21 user left: byte 8 = 1 when the first character is stored as its code plus
// one, byte 11 = 1 for a 10 s ready countdown; the account from 16.
constexpr int kLeftShiftedFirst = 8;
constexpr int kLeftShortCountdown = 11;
// 22 notice: GBK text in 16..215.
constexpr int kNotice = 16;
constexpr int kNoticeLast = 215;
// 29 reconnect result: byte 15 = 1 accepted.
constexpr int kReconnectAccepted = 15;
// 20 profile fields: nickname (GBK) 16..47, avatar 48..63, sex 64, credit 88..95,
// gold 96..103, level name (GBK) 112..127, title (GBK) 184..207.
constexpr int kProfileNickname = 16;
constexpr int kProfileAvatar = 48;
constexpr int kProfileSex = 64;
constexpr int kProfileCredit = 88;
constexpr int kProfileGold = 96;
constexpr int kProfileLevel = 112;
constexpr int kProfileTitle = 184;
// 40 snapshot: tile entries 16..63, two bytes each: the tag (high nibble 2 open,
// 1 concealed) and the tile code.
constexpr int kSnapshotTiles = 16;
constexpr int kSnapshotTilesLast = 63;
constexpr int kSnapshotEntries = 24;
constexpr rt::Byte kSnapshotOpenTag = 0x20;
constexpr rt::Byte kSnapshotConcealedTag = 0x10;
// 91, 92 gold: byte 16 the sign, 17..24 the magnitude (little-endian), 92: the
// account (GBK) in 25..41.
constexpr int kGoldSign = 16;
constexpr int kGoldAmount = 17;
constexpr int kGoldAccount = 25;
constexpr int kGoldAccountLast = 41;
} // namespace layout

// Tile values as the client sends them; receivers read the low byte, the tile code.
constexpr rt::Integer discardTileValue(rt::Integer code) { return static_cast<rt::Integer>((code & 0xFFF) | 0x4000); }
constexpr rt::Integer claimTileValue(rt::Integer code) { return static_cast<rt::Integer>((code & 0xFFF) | 0x2000); }

// --- Client to server -----------------------------------------------------------
// Records for SendCommand (ByteA and ByteB 0, the own seat bit); and the raw frames.

CommandRecord discardRecord(rt::Byte ownSeatBit, rt::Integer tileCode);
// A claim: op one of the Operation bits; tiles as sent (claimTileValue, or 0).
CommandRecord operationRecord(rt::Byte ownSeatBit, rt::Integer op, rt::Integer tile1 = 0, rt::Integer tile2 = 0,
                              rt::Integer tile3 = 0);
CommandRecord passRecord(rt::Byte ownSeatBit);
// The dealer's call: the 头 count (1..5) and the 摸 count (0..5).
CommandRecord dealerCallRecord(rt::Byte ownSeatBit, rt::Integer tou, rt::Integer mo);
CommandRecord readyRecord(rt::Byte ownSeatBit);
CommandRecord keepAliveRecord(rt::Byte ownSeatBit);
// A chat line (its text travels in the shell's g_sChatText): kind 0 typed, 1 or
// 2 a quick phrase of that list with its number; addressee 0 for everybody.
CommandRecord chatRecord(rt::Byte ownSeatBit, rt::Integer kind, rt::Byte addresseeSeatBit, rt::Integer phraseNo = 0);
// The leave frame: command 16, the own seat bit, every other byte 0.
CommandFrame leaveFrame(rt::Byte ownSeatBit);
// Writes the login request into frame (the other bytes as they are).
void writeLoginFrame(CommandFrame& frame, const QString& account, const QString& credential);
// Rewrites a login frame in place into the reconnect request.
void writeReconnectFrame(CommandFrame& frame, const std::array<rt::Byte, 2>& echoTag, rt::Long reconnectId);

// --- Both directions ----------------------------------------------------------------

// The frame of a record: number big-endian in bytes 2-3, ByteA, seat bit, ByteB,
// value(0..3) big-endian 16-bit.
CommandFrame frameFromRecord(const CommandRecord& rec);
// The header of a received frame: the number from byte 3 alone, the seat bit's low
// nibble, and value(0..3) as their low bytes, except the signed 16-bit values of
// the reveal and hand-result frames.
CommandRecord recordFromFrame(const CommandFrame& frame);
// value(i) as a 16-bit big-endian number.
void putValue(CommandFrame& frame, int i, rt::Integer value);
// Text one byte per character (the low byte of each character), at most maxBytes.
void putAnsiText(CommandFrame& frame, int offset, const QString& text, int maxBytes);
// Text in GBK, at most maxBytes (a character that does not fit whole is left out).
void putGbkText(CommandFrame& frame, int offset, const QString& text, int maxBytes);
void putU64le(CommandFrame& frame, int offset, std::uint64_t value);
// The 272 bytes of a frame, as the socket takes them.
QByteArray frameBytes(const CommandFrame& frame);

// --- Server to client (test servers and the demo table) -----------------------------

namespace server {
// The fields of a user-information frame (command 20) that the table reads.
struct UserInfoFields {
    QString nickname;
    QString avatar;   // "m1".."m10", "w1".."w10"
    rt::Byte sex = 1; // 0 female, 1 male
    std::int64_t credit = 0;
    std::int64_t gold = 0;
    QString levelName;
    QString account;
    QString title;
    bool ready = false;
    std::int32_t wealthMultiple = 0;
    bool ruleCaption = false;
    bool noProps = false;
};
CommandFrame userInfo(rt::Byte seatBit, const UserInfoFields& user);
CommandFrame enterTableResult(rt::Integer result, rt::Integer turnSeconds = 8, rt::Integer autoHideLimit = 0,
                              const QString& adPage = {});
CommandFrame reconnectResult(bool accepted);
CommandFrame notice(const QString& text);
// A chat line passed on to the table: the sender's seat bit, value(0) the kind
// (0 typed, 1 or 2 a phrase list), value(1) the addressee's seat bit (0 all),
// value(3) the phrase number, the text in GBK from byte 16 (at most 200 bytes);
// the props marker bytes stay 0.
CommandFrame chat(rt::Byte senderSeatBit, rt::Integer kind, rt::Byte addresseeSeatBit, rt::Integer phraseNo,
                  const QString& text);
CommandFrame seatName(rt::Byte seatBit, const QString& account);
CommandFrame userLeft(const QString& account, bool shortCountdown = false);
CommandFrame playerReady(const QString& account, bool ready = true);
// 91 (own gold) or 92 (another user's, by account): a signed change.
CommandFrame ownGold(std::int64_t change);
CommandFrame userGold(std::int64_t change, const QString& account);
CommandFrame roundSetup(rt::Byte dealerSeatBit, rt::Integer break0, rt::Integer break1, rt::Integer wildTile,
                        rt::Integer indicator);
CommandFrame handStart(rt::Byte dealerSeatBit, const std::array<rt::Integer, 4>& dice, rt::Byte doubling = 0);
CommandFrame wildTile(rt::Integer wild, rt::Integer indicator);
CommandFrame dealFour(rt::Byte seatBit, const std::array<rt::Integer, 4>& tiles);
// The drawn tile travels in value(3).
CommandFrame drawTile(rt::Byte seatBit, rt::Integer tile, bool noSettle = false);
CommandFrame turnPrompt(rt::Byte seatBit, rt::Integer mask, rt::Byte seconds);
CommandFrame discard(rt::Byte seatBit, rt::Integer tile, bool followBubble = false);
CommandFrame operation(rt::Byte seatBit, rt::Integer op, rt::Integer tile1 = 0, rt::Integer tile2 = 0,
                       rt::Integer tile3 = 0);
CommandFrame dealerCall(rt::Byte seatBit, rt::Integer tou, rt::Integer mo);
// Up to four tiles of one seat, filled from value(3) downwards; the hidden wall tiles.
CommandFrame revealHands(rt::Byte seatBit, std::span<const rt::Integer> tiles,
                         std::span<const rt::Byte> hiddenWall = {});
// value(1) is 1 with a fee text (bytes 27..46, GBK), else 2: never 0, which
// would negate the amount.
CommandFrame handEnd(rt::Byte seatBit, std::int64_t amount, const QString& feeText = {}, rt::Byte feePercent = 0);
// One seat's result: row 0 in value(1), row 1 in value(3), the option in value(2),
// rows 2..47 in bytes 16..61.
CommandFrame handResult(rt::Byte seatBit, rt::Integer row0, rt::Integer row1, rt::Integer option,
                        std::span<const rt::Byte, 46> rows);
// A profile in the layout the user information decoder reads; seat 15 is the
// receiver's own profile, 0 a user without a seat.
struct ProfileExtras {
    bool ready = false;
    rt::Long wealthMultiple = 0;
    bool diceDoubling = false;
    bool noProps = true;
};
CommandFrame userInfo(rt::Byte seat, const UserInfo& user, const ProfileExtras& extras = {});
CommandFrame continueRequest(rt::Integer kind, rt::Long reconnectId = 0);
// The other fields of command 16: the seat bits (next table: the dealer; players
// left and gold check: the seats that stay), byte 11 (seat change, or the
// change-room mask of the gold check), value(2) = 1 to start the seat change
// now, and the wealth multiple of bytes 16..19.
struct ContinueFields {
    rt::Byte seatBits = 0;
    rt::Byte byte11 = 0;
    bool showShuffle = false;
    std::uint32_t wealth = 0;
    rt::Long reconnectId = 0;
};
CommandFrame continueRequest(rt::Integer kind, const ContinueFields& fields);
// One seat of a table snapshot: its discard count in byte 7, the wall images in use in
// value(1), the tail value in value(3), and up to 24 entries (tag, code).
struct SnapshotEntry {
    rt::Byte tag = 0;
    rt::Byte code = 0;
};
CommandFrame tableSnapshot(rt::Byte seatBit, rt::Byte discards, rt::Integer used, rt::Integer tail,
                           std::span<const SnapshotEntry> entries);
} // namespace server

} // namespace protocol
