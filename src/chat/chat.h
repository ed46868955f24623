// Chat, speech bubbles and sound. Holds the chat history, the two-line system
// message box, the quick-phrase lists, the speech bubbles and the sound
// operations under the system's names. The members live by topic: chat_input.cpp
// (sending), receive_chat.cpp (receiving), chat.cpp (the word filter and the
// adders of history and system lines), speak_box.cpp (the bubbles), sound.cpp.
// Its windows are FormSlots, loaded hidden on first use (chat_forms.h).
#pragma once

#include "chat/chat_forms.h"
#include "chat/speak_box.h"
#include "platform/platform.h"
#include "protocol/command_frame.h"
#include "protocol/user_info.h"
#include "runtime/runtime.h"
#include "ui/form.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class Client;

namespace chat {

// True when a part of a file name taken from the server or another player may be
// used: it is made of ASCII letters and digits only.
bool isSafeFileNamePart(const QString& part);

// The suffix of a discarded tile's spoken name: the suit digit (the suit nibble
// with 4 and 8 exchanged: honours 1, bamboo 2, characters 8, dots 4), the rank
// in decimal and ".wav"; 0x45 gives "85.wav".
QString tileVoiceSuffix(int tile);

class Chat {
public:
    explicit Chat(Client& client);
    ~Chat();

    // --- Sound playback and sound files (sound.cpp) ------------------------------
    // Effects and spoken voices on. Callers test it before they play; the sound
    // operations never look at it.
    rt::Integer g_bSoundOn = -1;
    // The background loop is wanted (the settings dialog's first row).
    rt::Integer g_bLoopMusicOn = -1;
    // The settings dialog's second row (system sounds); no sound depends on it.
    rt::Integer g_bSoundToggle2 = -1;
    // The effect files: 1 background loop, 2 discard, 3 draw, 4 shuffle, 5 dice, 6 countdown tick.
    rt::Array<QString, 0, 100> g_sSoundFile;
    // Folder of the voice files, ending in a separator.
    QString g_sVoiceFolder;

    void InitSoundFiles();
    // Opens the sound device; without one the sound is switched off (g_bSoundOn 0).
    void InitDirectSound();
    // Plays a file on the single sound, once or looping (looping non-zero), replacing
    // what it played. A file that does not load only stops the old sound.
    void PlaySoundFile(const QString& file, rt::Integer looping);
    // Plays a file once on channel 0..3 at 8 dB below full, replacing what that
    // channel played; other channels do nothing. Never changes a switch.
    void PlayChannelSound(const QString& file, int channel);
    // The single sound's volume: 0..3000, 3000 full, 0 30 dB below; other levels do nothing.
    void SetSoundVolume(rt::Long level);
    // Stops the single sound and rewinds it.
    void StopSound();
    // Stops the music segment, of which none is ever loaded: does nothing.
    void StopMusic();
    // A voice file of a user: folder, "v", VoiceGroup, VoiceNo, Sex, VoiceKind, suffix.
    // "" (no file) when VoiceGroup or VoiceNo is not made of ASCII letters and digits.
    QString VoiceFileName(const protocol::UserInfo& user, const QString& suffix) const;

    // --- Chat receiver (receive_chat.cpp) -------------------------------------------
    // Shows the chat frame just taken into the shell's Msg and info: a props message
    // goes to the plug-in; a line goes into the history and the two-line box, with a
    // bubble and voices for another seat's quick phrase. info.SeatBit becomes the
    // sender's display position. True when the line came from another seat.
    bool ReceiveChat();
    // A props message inside a chat frame (its length 272 or 260 in bytes 236-239):
    // handed to a loaded plug-in. True when the frame was one.
    bool HandPropsMessage(protocol::CommandFrame& frame);
    // The text of a chat frame: GBK from byte 16 to byte 215 (216 when a double-byte
    // character starts at 215), ending at its first NUL.
    static QString DecodeChatText(const protocol::CommandFrame& frame);
    // Another seat's quick phrase (rec.value(0) list, value(2) second-voice letter,
    // value(3) number): its bubble and voices.
    void ShowReceivedPhrase(int pos, const protocol::CommandRecord& rec);
    // The local player's own name in a received line reads as "你". A watcher's
    // position 0 is the watched player, so a watcher replaces nothing.
    QString ShowOwnNameAsYou(QString text) const;

    // --- Chat word filter --------------------------------------------------------
    static QString FilterChat(const QString& text);

    // --- Chat input (chat_input.cpp) ------------------------------------------------
    // -1 while the local player may send a typed line: 0 for 800 ms after an Enter.
    rt::Integer g_bChatAllowed = 0;
    // The private-chat prefix "你对" & nickname & "说: " that an avatar click puts at the
    // front of the chat box ("" when none), and the partner: the account of the player
    // whose avatar was clicked ("" after the prefix was erased). The partner is a player,
    // not a seat: a private line goes with the seat bit the partner has when it is sent.
    QString g_sPrivatePrefix;
    QString g_sPrivatePartner;
    // The box's text when Backspace was pressed with a prefix set, and whether that
    // Backspace was in or right after the prefix (the next change drops the prefix).
    QString g_sChatSnapshot;
    rt::Integer g_bDropPrefix = 0;
    // -1 while the chat box has the keyboard focus, else 0; read from the box itself.
    rt::Integer Prop_ChatFocused() const;

    // Whether a line in the box is private: a prefix is set and the box begins with it.
    bool IsPrivateLine(const QString& boxText) const;
    // Whether the box holds nothing to send: blanks, or the prefix and blanks.
    bool IsBlankLine(const QString& boxText) const;
    // Whether a private line must wait: the seat bits are cleared (the seat change,
    // until the next seating) or the partner no longer sits at the table. Then the
    // system box says why, and the sender sends nothing and leaves the box as it is.
    bool HoldPrivateLine();
    // Sends `said` as the local player's line with rec (command 19) through the send
    // path: to the partner's seat now when isPrivate (HoldPrivateLine said it may go),
    // else to the table. The private chat ends.
    void SendChatLine(protocol::CommandRecord rec, bool isPrivate, const QString& said);
    // The chat box's MaxLength: besides a private prefix, the box takes no more text than
    // its line carries after its head (see lineHead), so the send path's cut at 100
    // characters never drops any; a box that a longer head left too long keeps what the
    // line carries. Run whenever the own nickname, the private prefix or the box changes.
    void FitChatLimit();
    // Enter with sending open: closes sending for 800 ms, empties the box and sends
    // what it held; a blank box sends nothing and ends the private chat; a private line
    // that must wait stays in the box.
    void SendTypedLine();
    // The table's send button: the box's line, unless it is blank; a watching client sends nothing.
    void SendButtonLine();
    // Enter within 800 ms of the last: a warning in the history while the box holds text.
    void WarnSendingTooFast();
    // Sending opens again (the 800 ms timer's tick).
    void EndSendingPause();
    // Above 100 lines the history's oldest lines go. Every step that adds lines to
    // it ends with this, and a key press in the chat box runs it first.
    void TrimHistory();
    // Backspace with a prefix set: keeps the box's text, and marks the prefix for
    // dropping when the caret is in or right after it.
    void KeepTextForBackspace();
    // The change after such a Backspace: the prefix goes, everything after it stays.
    void DropPrefix();
    // An avatar click (display position 1..3, seated at a running table, a player
    // there): the box starts with a private prefix to that player, the typed text kept.
    void StartPrivateChat(int pos);

    // --- Quick phrases -------------------------------------------------------------
    // The quick-phrase window, loaded (not shown) on first use: huifu() or huifu.get().
    ui::FormSlot<HuifuForm> huifu;
    // The phrase buttons: open the window on list 1 or 2, switch lists, or close it.
    void TogglePhrases(int list);
    // Sends the selected phrase of list 1 or 2 (a list-2 phrase also in the own voice),
    // then hides the phrase window and gives the chat box the focus. A private phrase
    // that must wait is neither sent nor spoken.
    void SendPhrase(int list);

    // --- Sound settings ------------------------------------------------------------
    // The sound settings window, loaded (not shown) on first use: VosSet() or VosSet.get().
    ui::FormSlot<VosSetForm> VosSet;
    // Switches the background loop: off stops the single sound, on starts the loop
    // from its beginning at full volume (whatever the effects switch says).
    void SwitchLoopMusic();
    // The one voice set: every user's VoiceGroup "27" and its voice folder.
    void ChooseDialectVoices();

    // --- Boss key --------------------------------------------------------------------
    // The boss key's silence: effects off and the single sound stopped.
    void SilenceForBossKey();

    // --- Chat history window and system messages ------------------------------
    // The chat history window, loaded (not shown) on first use: Talk() or Talk.get().
    ui::FormSlot<TalkForm> Talk;
    // The table keys' sequence state, shared with the chat window's key handler:
    // element 0 is 1 after Alt, element 1 is 1 after the C key.
    rt::Array<rt::Integer, 0, 1> g_iAltKeyState;
    // One key of the sequence Alt then C (either order, nothing between): true, and
    // the sequence starts again, when the key completes it.
    bool AltThenC(int keyCode);
    // Places a window over the table as the history opens: in the lower middle of
    // the table, or lower and further left in the small layout.
    void PlaceOverTable(ui::Form& window);
    // Shows the history topmost over the table.
    void ShowTalk();
    // The chat button and the click area Lbchat: shows the history, or hides it.
    void ToggleTalk();
    // Puts a line (a longer one cut to 45 characters and "…") into the main window's two-line system
    // message box MainForm.Sysmsg, older line on top.
    void PutSystemMessageLine(const QString& text);
    // Puts text, uncut, as the newer of the two system lines; the newer line moves up.
    void PutNewestSystemLine(const QString& text);
    // Adds text to the history as lines of the given display width, trimmed and
    // scrolled to the end.
    void AddHistoryLines(const QString& text, int width);
    // One system line: into the history (44 wide) and the two-line box (cut to 45).
    void AddSystemMessage(const QString& text);

    // --- Speech bubbles --------------------------------------------------------------
    // Creates the bubble window of a display position, shaped, parked just outside the
    // screen, shown, topmost and with its fade running; an older bubble of the position goes.
    void ShowSpeakBox(rt::Integer seatPos);
    // Unloads the older bubble of the position, tags the window "speak" & seatPos and cuts
    // its shape out of its picture along keyColour (below 1: the colour at its pixel (0, 0)).
    bool MakeSpeakBoxShape(SpeakBoxForm& form, rt::Integer seatPos, rt::Long& keyColour);
    // Every loaded bubble ("every window captioned speakbox"), oldest first.
    std::vector<SpeakBoxForm*> openSpeakBoxes() const;
    // The first loaded bubble whose Tag is `tag`, or null.
    SpeakBoxForm* findSpeakBox(const QString& tag) const;

private:
    // What the local player's line puts in front of the text said: the own nickname and
    // "说道: ", or, private, the nickname and the prefix without its "你" ("对" & partner & "说: ").
    QString lineHead(bool isPrivate) const;
    // The selected phrase of `entries` (list 1 or 2) sent, and a list-2 phrase spoken.
    void speakPhrase(int list, const ui::ListBox& entries);
    // The partner's seat bit now: 0 while the seat bits are cleared or the partner is gone.
    rt::Byte partnerSeatBit() const;

    platform::Audio* audio() const;

    // The bubble windows; unloaded ones stay until the next bubble is made.
    std::vector<std::unique_ptr<SpeakBoxForm>> m_speakBoxes;

    Client& m_client;
    std::unique_ptr<platform::SoundBuffer> g_oSoundBuffer;
    std::array<std::unique_ptr<platform::SoundBuffer>, 4> g_oChannelBuffer;
};

} // namespace chat
