// Speech bubbles: a small window shaped like a cartoon bubble beside a seat that
// fades in, holds and fades out by itself, one per display position. Its pictures
// are our design pictures speakbox0..3; their transparent areas show the window's
// magenta back colour, which Chat::MakeSpeakBoxShape cuts away. chat::Chat makes
// one window per bubble (ShowSpeakBox) and frees the unloaded ones at the next.
#pragma once

#include "runtime/runtime.h"
#include "ui/control_array.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/timer.h"

class Client;

namespace chat {

// The bubble window frmSpeakBox (caption "speakbox"); its Tag is "speak" and the
// display position in decimal. A new instance per bubble, kept by chat::Chat.
class SpeakBoxForm : public ui::Form {
public:
    SpeakBoxForm(const ui::Toolkit& toolkit, Client& client);

    // The four bubble pictures: own seat, left, across, right.
    ui::ControlArray<ui::Image> imgSpeakBox{*this, "imgSpeakBox", {0, 1, 2, 3}};
    // Holds the chosen picture while the window is shaped.
    ui::PictureBox picSplash{*this, "picSplash"};
    ui::Label labPhrase{*this, "labPhrase"};
    // The fade; Interval 1 runs at the system's timer tick.
    ui::Timer tmrFadeIn{*this, "tmrFadeIn", 1};

    rt::Integer m_iLevel = 0;
    rt::Integer m_iPerc = 0;
    rt::Integer m_iFadeIn = 0;
    rt::Integer m_iFadeOut = 0;
    rt::Integer m_iShowTime = 0;

    // Places the bubble beside its seat, sets the text and starts the fade from 0.
    void showMe(rt::Integer seat, const QString& phrase, rt::Integer perc, rt::Integer fadeIn, rt::Integer fadeOut,
                rt::Integer showTime);
    void tmrFadeIn_Timer();

private:
    Client& m_client;
};

} // namespace chat
