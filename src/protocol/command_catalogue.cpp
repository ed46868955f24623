#include "protocol/command_catalogue.h"

#include "runtime/gbk.h"

#include <algorithm>

namespace protocol {
namespace {

namespace off = frame_offset;

CommandRecord ownRecord(Command cmd, rt::Byte ownSeatBit) {
    CommandRecord rec;
    rec.cmd = cmd;
    rec.SeatBit = ownSeatBit;
    return rec;
}

CommandFrame seatFrame(Command cmd, rt::Byte seatBit) {
    CommandFrame frame;
    frame[off::kCmdLow] = static_cast<rt::Byte>(cmd);
    frame[off::kSeatBit] = seatBit;
    return frame;
}

CommandFrame goldFrame(Command cmd, std::int64_t change) {
    CommandFrame frame = seatFrame(cmd, 0);
    frame[layout::kGoldSign] = change < 0 ? 1 : 0;
    // The magnitude of the smallest number is 2^63, which an unsigned number holds.
    const std::uint64_t magnitude =
        change < 0 ? 0 - static_cast<std::uint64_t>(change) : static_cast<std::uint64_t>(change);
    putU64le(frame, layout::kGoldAmount, magnitude);
    return frame;
}

} // namespace

// --- Building blocks -----------------------------------------------------------------

void putValue(CommandFrame& frame, int i, rt::Integer value) {
    const auto bits = static_cast<std::uint16_t>(value);
    frame[off::kValues + 2 * i] = static_cast<rt::Byte>(bits >> 8);
    frame[off::kValues + 2 * i + 1] = static_cast<rt::Byte>(bits & 0xFF);
}

CommandFrame frameFromRecord(const CommandRecord& rec) {
    CommandFrame frame;
    const auto cmd = static_cast<std::uint16_t>(rec.cmd);
    frame[off::kCmdHigh] = static_cast<rt::Byte>(cmd >> 8);
    frame[off::kCmdLow] = static_cast<rt::Byte>(cmd & 0xFF);
    frame[off::kByteA] = rec.ByteA;
    frame[off::kSeatBit] = rec.SeatBit;
    frame[off::kByteB] = rec.ByteB;
    for (int i = 0; i < 4; ++i) putValue(frame, i, rec.value[i]);
    return frame;
}

CommandRecord recordFromFrame(const CommandFrame& frame) {
    CommandRecord rec;
    rec.cmd = frame[off::kCmdLow];
    rec.ByteA = frame[off::kByteA];
    rec.SeatBit = frame[off::kSeatBit] & 0x0F;
    rec.ByteB = frame[off::kByteB];
    const bool signedValues = rec.cmd == CmdRevealHands || rec.cmd == CmdHandResult;
    for (int i = 0; i < 4; ++i) {
        const rt::Byte hi = frame[off::kValues + 2 * i];
        const rt::Byte lo = frame[off::kValues + 2 * i + 1];
        rec.value[i] = signedValues ? static_cast<rt::Integer>(static_cast<std::uint16_t>(hi << 8 | lo))
                                    : static_cast<rt::Integer>(lo);
    }
    return rec;
}

void putAnsiText(CommandFrame& frame, int offset, const QString& text, int maxBytes) {
    const int n = std::min<int>(static_cast<int>(text.size()), maxBytes);
    for (int i = 0; i < n; ++i) frame[offset + i] = static_cast<rt::Byte>(text[i].unicode() & 0xFF);
}

void putGbkText(CommandFrame& frame, int offset, const QString& text, int maxBytes) {
    const QByteArray bytes = gbk::encode(text);
    int n = 0;
    while (n < bytes.size()) {
        const int width = static_cast<rt::Byte>(bytes[n]) >= 0x80 ? 2 : 1;
        if (n + width > maxBytes) break;
        n += width;
    }
    for (int i = 0; i < n; ++i) frame[offset + i] = static_cast<rt::Byte>(bytes[i]);
}

void putU64le(CommandFrame& frame, int offset, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) frame[offset + i] = static_cast<rt::Byte>(value >> (8 * i));
}

QByteArray frameBytes(const CommandFrame& frame) {
    QByteArray bytes(kFrameSize, '\0');
    std::copy(frame.begin(), frame.end(), bytes.begin());
    return bytes;
}

// --- Client to server ------------------------------------------------------------------

CommandRecord discardRecord(rt::Byte ownSeatBit, rt::Integer tileCode) {
    CommandRecord rec = ownRecord(CmdDiscard, ownSeatBit);
    rec.value[3] = discardTileValue(tileCode);
    return rec;
}

CommandRecord operationRecord(rt::Byte ownSeatBit, rt::Integer op, rt::Integer tile1, rt::Integer tile2,
                              rt::Integer tile3) {
    CommandRecord rec = ownRecord(CmdOperation, ownSeatBit);
    rec.value[0] = op;
    rec.value[1] = tile1;
    rec.value[2] = tile2;
    rec.value[3] = tile3;
    return rec;
}

CommandRecord passRecord(rt::Byte ownSeatBit) { return operationRecord(ownSeatBit, OpPass); }

CommandRecord dealerCallRecord(rt::Byte ownSeatBit, rt::Integer tou, rt::Integer mo) {
    CommandRecord rec = ownRecord(CmdDealerCall, ownSeatBit);
    rec.value[1] = tou;
    rec.value[3] = mo;
    return rec;
}

CommandRecord readyRecord(rt::Byte ownSeatBit) {
    CommandRecord rec = ownRecord(CmdContinue, ownSeatBit);
    rec.value[3] = ContinueReady;
    return rec;
}

CommandRecord keepAliveRecord(rt::Byte ownSeatBit) { return ownRecord(CmdKeepAlive, ownSeatBit); }

CommandRecord chatRecord(rt::Byte ownSeatBit, rt::Integer kind, rt::Byte addresseeSeatBit, rt::Integer phraseNo) {
    CommandRecord rec = ownRecord(CmdChat, ownSeatBit);
    rec.value[0] = kind;
    rec.value[1] = addresseeSeatBit;
    rec.value[3] = phraseNo;
    return rec;
}

CommandFrame leaveFrame(rt::Byte ownSeatBit) { return seatFrame(CmdContinue, ownSeatBit); }

void writeLoginFrame(CommandFrame& frame, const QString& account, const QString& credential) {
    frame[off::kCmdHigh] = 0;
    frame[off::kCmdLow] = CmdEnterTable;
    frame[layout::kLoginMark] = 1;
    // One byte per character: a character that takes two bytes overflows a byte
    // and a byte past the frame is out of range (run-time errors for the caller).
    // The account runs on into the credential's place when it is longer than 16.
    const auto put = [&frame](int first, const QString& text) {
        for (qsizetype i = 0; i < text.size(); ++i)
            frame[first + static_cast<int>(i)] = rt::CByte(gbk::ansiCode(text[i]));
    };
    put(layout::kLoginAccount, account);
    put(layout::kLoginCredential, credential);
}

void writeReconnectFrame(CommandFrame& frame, const std::array<rt::Byte, 2>& echoTag, rt::Long reconnectId) {
    frame[off::kCmdLow] = CmdReconnect;
    frame[off::kEchoTag] = echoTag[0];
    frame[off::kEchoTag + 1] = echoTag[1];
    const auto id = static_cast<std::uint32_t>(reconnectId);
    for (int i = 0; i < 4; ++i) frame[layout::kReconnectId + i] = static_cast<rt::Byte>(id >> (8 * i));
}

// --- Server to client -------------------------------------------------------------------

namespace server {

CommandFrame enterTableResult(rt::Integer result, rt::Integer turnSeconds, rt::Integer autoHideLimit,
                              const QString& adPage) {
    CommandFrame frame = seatFrame(CmdEnterTable, 0);
    putValue(frame, 3, result);
    putValue(frame, 1, turnSeconds);
    frame[layout::kAutoHideLimit] = static_cast<rt::Byte>(autoHideLimit);
    putAnsiText(frame, layout::kAdPage, adPage, layout::kAdPageLast - layout::kAdPage + 1);
    return frame;
}

CommandFrame userInfo(rt::Byte seatBit, const UserInfoFields& user) {
    CommandFrame frame = seatFrame(CmdUserInfo, seatBit);
    putGbkText(frame, layout::kProfileNickname, user.nickname, 32);
    putAnsiText(frame, layout::kProfileAvatar, user.avatar, 16);
    frame[layout::kProfileSex] = user.sex;
    putU64le(frame, layout::kProfileCredit, static_cast<std::uint64_t>(user.credit));
    putU64le(frame, layout::kProfileGold, static_cast<std::uint64_t>(user.gold));
    putGbkText(frame, layout::kProfileLevel, user.levelName, 16);
    putAnsiText(frame, layout::kProfileAccount, user.account, layout::kAccountBytes);
    putGbkText(frame, layout::kProfileTitle, user.title, 24);
    frame[layout::kProfileReady] = user.ready ? 1 : 0;
    const auto wealth = static_cast<std::uint32_t>(user.wealthMultiple);
    for (int i = 0; i < 4; ++i) frame[layout::kWealthMultiple + i] = static_cast<rt::Byte>(wealth >> (8 * i));
    frame[layout::kRuleCaption] = user.ruleCaption ? 1 : 0;
    frame[layout::kNoProps] = user.noProps ? 1 : 0;
    return frame;
}

CommandFrame reconnectResult(bool accepted) {
    CommandFrame frame = seatFrame(CmdReconnectResult, 0);
    frame[layout::kReconnectAccepted] = accepted ? 1 : 0;
    return frame;
}

CommandFrame notice(const QString& text) {
    CommandFrame frame = seatFrame(CmdServerNotice, 0);
    putGbkText(frame, layout::kNotice, text, layout::kNoticeLast - layout::kNotice + 1);
    return frame;
}

CommandFrame chat(rt::Byte senderSeatBit, rt::Integer kind, rt::Byte addresseeSeatBit, rt::Integer phraseNo,
                  const QString& text) {
    CommandFrame frame = seatFrame(CmdChat, senderSeatBit);
    putValue(frame, 0, kind);
    putValue(frame, 1, addresseeSeatBit);
    putValue(frame, 3, phraseNo);
    putGbkText(frame, layout::kChatText, text, 2 * layout::kChatMaxChars);
    return frame;
}

CommandFrame seatName(rt::Byte seatBit, const QString& account) {
    CommandFrame frame = seatFrame(CmdSeatName, seatBit);
    putAnsiText(frame, layout::kAccount, account, layout::kAccountBytes);
    return frame;
}

CommandFrame userLeft(const QString& account, bool shortCountdown) {
    CommandFrame frame = seatFrame(CmdUserLeft, 0);
    putAnsiText(frame, layout::kAccount, account, layout::kAccountBytes);
    frame[layout::kLeftShortCountdown] = shortCountdown ? 1 : 0;
    return frame;
}

CommandFrame playerReady(const QString& account, bool ready) {
    CommandFrame frame = seatFrame(CmdPlayerReady, 0);
    putAnsiText(frame, layout::kAccount, account, layout::kAccountBytes);
    putValue(frame, 3, ready ? 1 : 0);
    return frame;
}

CommandFrame ownGold(std::int64_t change) { return goldFrame(CmdOwnGold, change); }

CommandFrame userGold(std::int64_t change, const QString& account) {
    CommandFrame frame = goldFrame(CmdUserGold, change);
    putGbkText(frame, layout::kGoldAccount, account, layout::kGoldAccountLast - layout::kGoldAccount + 1);
    return frame;
}

CommandFrame roundSetup(rt::Byte dealerSeatBit, rt::Integer break0, rt::Integer break1, rt::Integer wildTile,
                        rt::Integer indicator) {
    CommandFrame frame = seatFrame(CmdRoundSetup, dealerSeatBit);
    putValue(frame, 0, break0);
    putValue(frame, 1, break1);
    putValue(frame, 2, wildTile);
    putValue(frame, 3, indicator);
    return frame;
}

CommandFrame handStart(rt::Byte dealerSeatBit, const std::array<rt::Integer, 4>& dice, rt::Byte doubling) {
    CommandFrame frame = seatFrame(CmdHandStart, dealerSeatBit);
    for (int i = 0; i < 4; ++i) putValue(frame, i, dice[i]);
    frame[layout::kDiceDoubling] = doubling;
    return frame;
}

CommandFrame wildTile(rt::Integer wild, rt::Integer indicator) {
    CommandFrame frame = seatFrame(CmdWildTile, 0);
    putValue(frame, 2, wild);
    putValue(frame, 3, indicator);
    return frame;
}

CommandFrame dealFour(rt::Byte seatBit, const std::array<rt::Integer, 4>& tiles) {
    CommandFrame frame = seatFrame(CmdDealFour, seatBit);
    for (int i = 0; i < 4; ++i) putValue(frame, i, tiles[i]);
    return frame;
}

CommandFrame tableSnapshot(rt::Byte seatBit, rt::Byte discards, rt::Integer used, rt::Integer tail,
                           std::span<const SnapshotEntry> entries) {
    CommandFrame frame = seatFrame(CmdTableSnapshot, seatBit);
    frame[frame_offset::kByteB] = discards;
    putValue(frame, 1, used);
    putValue(frame, 3, tail);
    const std::size_t count = std::min<std::size_t>(entries.size(), layout::kSnapshotEntries);
    for (std::size_t i = 0; i < count; ++i) {
        frame[layout::kSnapshotTiles + 2 * static_cast<int>(i)] = entries[i].tag;
        frame[layout::kSnapshotTiles + 2 * static_cast<int>(i) + 1] = entries[i].code;
    }
    return frame;
}

CommandFrame drawTile(rt::Byte seatBit, rt::Integer tile, bool noSettle) {
    CommandFrame frame = seatFrame(CmdDrawTile, seatBit);
    putValue(frame, 3, tile);
    frame[layout::kDrawNoSettle] = noSettle ? 1 : 0;
    return frame;
}

CommandFrame turnPrompt(rt::Byte seatBit, rt::Integer mask, rt::Byte seconds) {
    CommandFrame frame = seatFrame(CmdTurnPrompt, seatBit);
    putValue(frame, 0, mask);
    frame[layout::kPromptSeconds] = seconds;
    return frame;
}

CommandFrame discard(rt::Byte seatBit, rt::Integer tile, bool followBubble) {
    CommandFrame frame = seatFrame(CmdDiscard, seatBit);
    putValue(frame, 3, tile);
    if (followBubble) putValue(frame, 0, 3);
    return frame;
}

CommandFrame operation(rt::Byte seatBit, rt::Integer op, rt::Integer tile1, rt::Integer tile2, rt::Integer tile3) {
    CommandFrame frame = seatFrame(CmdOperation, seatBit);
    putValue(frame, 0, op);
    putValue(frame, 1, tile1);
    putValue(frame, 2, tile2);
    putValue(frame, 3, tile3);
    return frame;
}

CommandFrame dealerCall(rt::Byte seatBit, rt::Integer tou, rt::Integer mo) {
    CommandFrame frame = seatFrame(CmdDealerCall, seatBit);
    putValue(frame, 1, tou);
    putValue(frame, 3, mo);
    return frame;
}

CommandFrame revealHands(rt::Byte seatBit, std::span<const rt::Integer> tiles, std::span<const rt::Byte> hiddenWall) {
    CommandFrame frame = seatFrame(CmdRevealHands, seatBit);
    const std::size_t n = std::min<std::size_t>(tiles.size(), 4);
    for (std::size_t i = 0; i < n; ++i) putValue(frame, 3 - static_cast<int>(i), tiles[i]);
    const std::size_t w = std::min<std::size_t>(hiddenWall.size(), layout::kHiddenWallCount);
    for (std::size_t i = 0; i < w; ++i) frame[layout::kHiddenWall + static_cast<int>(i)] = hiddenWall[i];
    return frame;
}

CommandFrame handEnd(rt::Byte seatBit, std::int64_t amount, const QString& feeText, rt::Byte feePercent) {
    CommandFrame frame = seatFrame(CmdHandEnd, seatBit);
    putU64le(frame, layout::kHandEndAmount, static_cast<std::uint64_t>(amount));
    putValue(frame, 1, feeText.isEmpty() ? 2 : 1);
    frame[layout::kFeePercent] = feePercent;
    putGbkText(frame, layout::kFeeText, feeText, layout::kFeeTextBytes);
    return frame;
}

CommandFrame handResult(rt::Byte seatBit, rt::Integer row0, rt::Integer row1, rt::Integer option,
                        std::span<const rt::Byte, 46> rows) {
    CommandFrame frame = seatFrame(CmdHandResult, seatBit);
    putValue(frame, 1, row0);
    putValue(frame, 2, option);
    putValue(frame, 3, row1);
    for (int i = 0; i < 46; ++i) frame[layout::kResultRow + i] = rows[static_cast<std::size_t>(i)];
    return frame;
}

CommandFrame userInfo(rt::Byte seat, const UserInfo& user, const ProfileExtras& extras) {
    CommandFrame frame = seatFrame(CmdUserInfo, seat);
    putGbkText(frame, 16, user.Nickname, 32);
    putAnsiText(frame, 48, user.Avatar, 16);
    frame[64] = user.Sex;
    putGbkText(frame, 72, user.Location, 8);
    putU64le(frame, 80, static_cast<std::uint64_t>(user.Points));
    putU64le(frame, 88, static_cast<std::uint64_t>(user.Credit));
    putU64le(frame, 96, static_cast<std::uint64_t>(user.Gold));
    putGbkText(frame, 112, user.LevelName, 16);
    const rt::Long counts[] = {user.LoginCount, user.DropCount, user.Wins, user.Losses};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 4; ++i)
            frame[152 + 4 * c + i] = static_cast<rt::Byte>(static_cast<std::uint32_t>(counts[c]) >> (8 * i));
    putAnsiText(frame, layout::kProfileAccount, user.Account, 16);
    putGbkText(frame, 184, user.Title, 24);
    putAnsiText(frame, 210, user.VoiceGroup, 8);
    putAnsiText(frame, 218, user.VoiceNo, 8);
    putU64le(frame, 226, static_cast<std::uint64_t>(user.UserId));
    frame[layout::kProfileReady] = extras.ready ? 1 : 0;
    for (int i = 0; i < 4; ++i)
        frame[layout::kWealthMultiple + i] =
            static_cast<rt::Byte>(static_cast<std::uint32_t>(extras.wealthMultiple) >> (8 * i));
    frame[layout::kRuleCaption] = extras.diceDoubling ? 1 : 0;
    frame[layout::kNoProps] = extras.noProps ? 1 : 0;
    return frame;
}

CommandFrame continueRequest(rt::Integer kind, rt::Long reconnectId) {
    ContinueFields fields;
    fields.reconnectId = reconnectId;
    return continueRequest(kind, fields);
}

CommandFrame continueRequest(rt::Integer kind, const ContinueFields& fields) {
    CommandFrame frame = seatFrame(CmdContinue, fields.seatBits);
    putValue(frame, 1, fields.byte11);
    putValue(frame, 2, fields.showShuffle ? 1 : 0);
    putValue(frame, 3, kind);
    for (int i = 0; i < 4; ++i) frame[layout::kContinueWealth + i] = static_cast<rt::Byte>(fields.wealth >> (8 * i));
    const auto id = static_cast<std::uint32_t>(fields.reconnectId);
    for (int i = 0; i < 4; ++i) frame[layout::kReconnectId + i] = static_cast<rt::Byte>(id >> (8 * i));
    return frame;
}

} // namespace server

} // namespace protocol
