// Chat, speech bubbles and sound. Holds the chat history, the two-line system
// message box, the quick-phrase lists, the speech bubbles and the sound
// operations under the system's names.
#pragma once

#include "chat/chat_forms.h"
#include "chat/speak_box.h"
#include "platform/platform.h"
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

    // -1 while the local player may send chat lines (set at start-up).
    rt::Integer g_bChatAllowed = 0;

    // --- Chat word filter --------------------------------------------------------
    static QString FilterChat(const QString& text);

    // --- Quick phrases -------------------------------------------------------------
    // The quick-phrase window, loaded (not shown) on first use: huifu() or huifu.get().
    ui::FormSlot<HuifuForm> huifu;

    // --- Sound settings ------------------------------------------------------------
    // The sound settings window, loaded (not shown) on first use: VosSet() or VosSet.get().
    ui::FormSlot<VosSetForm> VosSet;

    // --- Chat input --------------------------------------------------------------------
    // The private-chat prefix "你对" & nickname & "说: " that an avatar click puts at the
    // front of the chat box ("" when none), and the partner's seat bit.
    QString g_sPrivatePrefix;
    rt::Integer g_iPrivateTarget = 0;
    // The table keys' sequence state, shared with the chat window's key handler:
    // element 0 is 1 after Alt, element 1 is 1 after the C key.
    rt::Array<rt::Integer, 0, 1> g_iAltKeyState;

    // --- Chat history window and system messages ------------------------------
    // The chat history window, loaded (not shown) on first use: Talk() or Talk.get().
    ui::FormSlot<TalkForm> Talk;
    // Puts a line (cut to 45 characters) into the main window's two-line system
    // message box MainForm.Sysmsg, older line on top.
    void PutSystemMessageLine(const QString& text);
    // Puts text, uncut, as the newer of the two system lines; the newer line moves up.
    void PutNewestSystemLine(const QString& text);
    // Adds text to the history as lines of the given display width, scrolled to the end.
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
    platform::Audio* audio() const;

    // The bubble windows; unloaded ones stay until the next bubble is made.
    std::vector<std::unique_ptr<SpeakBoxForm>> m_speakBoxes;

    Client& m_client;
    std::unique_ptr<platform::SoundBuffer> g_oSoundBuffer;
    std::array<std::unique_ptr<platform::SoundBuffer>, 4> g_oChannelBuffer;
};

} // namespace chat
