// The props step of the scheduler's pass: the items the plug-in hands the game,
// the props settlement of a finished hand and the treasure-box countdown. An item's
// number is the leading number of its text, halves to even, and the item is dropped
// outside 16 bits. The settlement asks GetScoreInfo at each pass until it is ready,
// then starts the treasure-box round in that mode or shows the sheet.
#include "props/props.h"

#include "client/client.h"
#include "dispatch/dispatch.h"

#include <algorithm>
#include <limits>

namespace props {

namespace {

// The kinds of item GetSendBuff hands over.
enum ItemType : rt::Integer {
    ItemTextLine = 0,
    ItemBanner = 1,
    ItemFrame = 2,
    ItemAvatarClick = 3,
    ItemTableKey = 4,
    ItemAvatarHover = 5,
};
// A banner's layout has elements 0..3.
constexpr std::size_t kBannerLayout = 4;
// The plug-in's treasure-box mode.
constexpr rt::Integer kBoxMode = 2;
// The items a pass takes at most; the rest wait for the next pass, so no count the
// plug-in gives holds up the scheduler.
constexpr rt::Long kItemsPerPass = 64;

} // namespace

bool Props::PropsTick() {
    if (!Prop_PumpOn) return true;
    try {
        if (loaded() && !pumpItems()) return false;
        if (Prop_ResultPending && !settle()) return false;
    } catch (const PluginFailed& failure) {
        dropPlugin(failure);
        return false;
    }
    if (Prop_BoxRoundOn) boxCountdown();
    return true;
}

bool Props::pumpItems() {
    const rt::Long n = std::min(Prop_Obj->CheckSendBuff(), kItemsPerPass);
    for (rt::Long i = 1; i <= n; ++i) {
        if (!loaded()) return false;
        Prop_ItemType = -1;
        Prop_Obj->GetSendBuff(Prop_ItemPicture, Prop_ItemText, Prop_ItemFrame, Prop_ItemType, Prop_ItemLayout,
                              Prop_ItemParams);
        actOnItem();
    }
    return true;
}

bool Props::itemNumber(rt::Integer& k) const {
    double value = 0;
    try {
        value = rt::roundHalfEven(rt::Val(Prop_ItemText));
    } catch (const rt::RuntimeError&) {
        return false; // beyond a Double
    }
    if (!(value >= std::numeric_limits<rt::Integer>::min() && value <= std::numeric_limits<rt::Integer>::max()))
        return false;
    k = static_cast<rt::Integer>(value);
    return true;
}

bool Props::itemFrameMayGo() const {
    if (Prop_ItemFrame.size() != protocol::kFrameSize || m_client.shell.g_bOnlooker) return false;
    // Only the commands the plug-in itself is fed.
    const auto byte = [this](int i) { return static_cast<rt::Byte>(Prop_ItemFrame[i]); };
    return byte(protocol::frame_offset::kCmdHigh) == 0 &&
           dispatch::Dispatcher::FeedsProps(byte(protocol::frame_offset::kCmdLow));
}

void Props::actOnItem() {
    shell::MainForm& form = m_client.MainForm;
    rt::Integer k = 0;
    switch (Prop_ItemType) {
    case ItemTextLine:
        if (Prop_ItemText.isEmpty()) return;
        m_client.chat.AddSystemMessage(Prop_ItemText);
        Prop_ItemText.clear();
        return;
    case ItemBanner:
        if (Prop_ItemText.isEmpty() || Prop_ItemLayout.size() != kBannerLayout) return;
        ShowPropBanner(Prop_ItemText, Prop_ItemLayout, Prop_ItemParams);
        Prop_ItemText.clear();
        Prop_ItemLayout.clear();
        Prop_ItemParams.clear();
        return;
    case ItemFrame: {
        if (!itemFrameMayGo()) return;
        protocol::CommandFrame frame;
        for (int i = 0; i < protocol::kFrameSize; ++i) frame[i] = static_cast<rt::Byte>(Prop_ItemFrame[i]);
        m_client.shell.QueueRawFrame(frame);
        return;
    }
    case ItemAvatarClick:
        if (itemNumber(k) && k >= 1 && k <= 3 && form.Tou.Click) form.Tou.Click(k);
        return;
    case ItemTableKey:
        if (itemNumber(k)) form.Pic1_KeyDown(k, 0);
        return;
    case ItemAvatarHover:
        if (itemNumber(k) && k >= 0 && k <= 3 && form.Tou.MouseMove) form.Tou.MouseMove(k, 0, 0, 0, 0);
        return;
    default: return;
    }
}

void Props::showSheet() {
    if (Prop_DrawHand)
        m_client.results.ShowDrawResult();
    else
        m_client.results.ShowResultSheet();
}

bool Props::settle() {
    if (!loaded()) {
        Prop_ResultPending = 0;
        showSheet();
        return false;
    }
    if (!Prop_ScoreArrived) {
        // The plug-in's score did not come before the hand was settled: no props lines.
        Prop_ResultPending = 0;
        showSheet();
        if (loaded()) Prop_Obj->InitShowNext(false);
        return true;
    }
    // Asked again at each pass until it is ready.
    if (Prop_Obj->GetScoreInfo(Prop_ScoreText, Prop_Score, Prop_ScoreType) != 1) return true;
    Prop_ScoreArrived = 0;
    Prop_ResultPending = 0;
    Prop_BoxChosen = 0;
    // No round at a table that has ended for the player: its sheet comes at once.
    if (Prop_GameDllState == kBoxMode && !Prop_QuitAfterResult) {
        StartTreasureBoxes();
        return true;
    }
    showSheet();
    if (loaded()) Prop_Obj->InitShowNext(false);
    return true;
}

} // namespace props
