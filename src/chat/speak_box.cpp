#include "chat/speak_box.h"

#include "chat/chat.h"
#include "client/client.h"
#include "shell/pictures.h"
#include "ui/window_effects.h"

namespace chat {
namespace {

// What the pictures' transparent areas show: a colour that no bubble body holds,
// so the window's shape is cut along it.
constexpr rt::Long kBubbleBackground = ui::rgb(255, 0, 255);

// Offsets in twips of the 1024 x 768 design, scaled by the screen's factors.
struct Placement {
    double parkedLeft, parkedTop; // -1: off screen by the window's own size
    double textLeft, textTop;
};
constexpr Placement kParked[4] = {
    {-1, 8550, 260, 180}, {-1, 3000, 570, 350}, {6150, -1, 450, 620}, {11400, -1, 270, 470}};
constexpr double kShown[4][2] = {{1500, 8550}, {1050, 3000}, {6150, 1050}, {11400, 3000}};

} // namespace

SpeakBoxForm::SpeakBoxForm(const ui::Toolkit& toolkit, Client& client)
    : ui::Form(toolkit, QStringLiteral("frmSpeakBox")), m_client(client) {
    setCaption(QStringLiteral("speakbox"));
    // A bubble takes no keys: the keyboard stays where the player types.
    setRefusesKeyboard(true);
    setBackColor(kBubbleBackground);
    for (int i = 0; i < 4; ++i) {
        imgSpeakBox[i].setVisible(false);
        imgSpeakBox[i].setPicture(ui::Picture(shell::designPicture(QStringLiteral("speakbox%1").arg(i))));
    }
    picSplash.setVisible(false);
    labPhrase.setBackStyle(0);
    labPhrase.setForeColor(ui::rgb(90, 40, 10));
    labPhrase.setFont(ui::Font{QStringLiteral("宋体"), 10.5, false});
    labPhrase.Move(0, 0, 2200, 600);
    tmrFadeIn.Timer_ = [this] { tmrFadeIn_Timer(); };
}

void SpeakBoxForm::showMe(rt::Integer seat, const QString& phrase, rt::Integer perc, rt::Integer fadeIn,
                          rt::Integer fadeOut, rt::Integer showTime) {
    if (seat >= 0 && seat <= 3) {
        const double sx = m_client.shell.g_fScaleX, sy = m_client.shell.g_fScaleY;
        Move(m_client.MainForm.Left() + kShown[seat][0] * sx, m_client.MainForm.Top() + kShown[seat][1] * sy);
    }
    m_iPerc = perc;
    m_iFadeIn = fadeIn;
    m_iFadeOut = fadeOut;
    m_iShowTime = showTime;
    labPhrase.setCaption(phrase);
    tmrFadeIn.setEnabled(true);
    m_iLevel = 0;
}

void SpeakBoxForm::tmrFadeIn_Timer() {
    m_iLevel = rt::addInt(m_iLevel, m_iFadeIn);
    if (m_iLevel < m_iPerc) ui::SetWindowAlpha(*this, m_iLevel);
    if (m_iLevel > m_iPerc + m_iShowTime) {
        m_iPerc = rt::subInt(m_iPerc, m_iFadeOut);
        ui::SetWindowAlpha(*this, m_iPerc);
        if (m_iPerc <= 1) {
            tmrFadeIn.setEnabled(false);
            labPhrase.setCaption(QString());
            setLeft(-2 * Width());
        }
    }
}

// --- The bubbles of the chat ---------------------------------------------------------

std::vector<SpeakBoxForm*> Chat::openSpeakBoxes() const {
    std::vector<SpeakBoxForm*> open;
    for (const auto& box : m_speakBoxes)
        if (box->isLoaded()) open.push_back(box.get());
    return open;
}

SpeakBoxForm* Chat::findSpeakBox(const QString& tag) const {
    for (SpeakBoxForm* box : openSpeakBoxes())
        if (box->Tag() == tag) return box;
    return nullptr;
}

void Chat::ShowSpeakBox(rt::Integer seatPos) {
    // Windows unloaded since the last bubble go now; one of them may have been
    // unloaded inside its own event, so they are kept until here.
    std::erase_if(m_speakBoxes, [](const auto& box) { return !box->isLoaded(); });
    auto owned = std::make_unique<SpeakBoxForm>(ui::Toolkit::from(m_client.services()), m_client);
    SpeakBoxForm& box = *owned;
    m_speakBoxes.push_back(std::move(owned));
    box.Load();
    rt::Long key = 0;
    rt::skipOnError([&] { MakeSpeakBoxShape(box, seatPos, key); });
    box.labPhrase.setCaption(QStringLiteral("  "));
    rt::skipOnError([&] {
        rt::checkIndex(seatPos, 0, 3);
        const Placement& at = kParked[seatPos];
        const double sx = m_client.shell.g_fScaleX, sy = m_client.shell.g_fScaleY;
        const ui::Form& main = m_client.MainForm;
        box.Move(at.parkedLeft < 0 ? -box.Width() : main.Left() + at.parkedLeft * sx,
                 at.parkedTop < 0 ? -box.Height() : main.Top() + at.parkedTop * sy);
        box.labPhrase.Move(at.textLeft * sx, at.textTop * sy);
    });
    ui::SetTopMost(box, -1);
    box.Show();
    box.tmrFadeIn.setEnabled(true);
}

bool Chat::MakeSpeakBoxShape(SpeakBoxForm& form, rt::Integer seatPos, rt::Long& keyColour) {
    const QString tag = QStringLiteral("speak") + QString::number(seatPos);
    rt::skipOnError([&] {
        for (SpeakBoxForm* older : openSpeakBoxes())
            if (older != &form && older->Tag() == tag) older->Unload();
    });
    form.setTag(tag);
    rt::skipOnError([&] {
        const ui::Picture& picture = form.imgSpeakBox[seatPos].picture();
        form.picSplash.setPicture(picture);
        form.picSplash.Move(0, 0, picture.width() * ui::kTwipsPerPixel, picture.height() * ui::kTwipsPerPixel);
        form.setPicture(picture);
        form.setBorderStyle(0);
    });
    form.Hide();
    form.Move(form.Left(), form.Top(), form.picSplash.Width(), form.picSplash.Height());
    const int rows = static_cast<int>(form.Height() / ui::kTwipsPerPixel) - 1;
    const int columns = static_cast<int>(form.Width() / ui::kTwipsPerPixel) - 1;
    if (keyColour < 1) keyColour = form.Point(0, 0);
    // One rectangle per run of pixels that differ from the key; the last column stays outside.
    QRegion region;
    for (int y = 0; y <= rows; ++y) {
        int runStart = -1;
        for (int x = 0; x <= columns; ++x) {
            const rt::Long colour = form.Point(x * ui::kTwipsPerPixel, y * ui::kTwipsPerPixel);
            if (colour != keyColour && runStart < 0) runStart = x;
            if (runStart >= 0 && (x == columns || colour == keyColour)) {
                region += QRect(runStart, y, x - runStart, 1);
                runStart = -1;
            }
        }
    }
    form.setRegion(region);
    form.picSplash.setPicture(ui::Picture());
    return true;
}

} // namespace chat
