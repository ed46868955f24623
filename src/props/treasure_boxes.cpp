// The treasure-box round after a hand in the plug-in's treasure-box mode: the
// boxes on the table, the five-second countdown, the opening and the wind-up at
// the next hand's start. Who chooses follows the boxes shown: the player when they
// have a box record, else the other seats' drawn boxes open with 2 seconds left. A
// plug-in that fails during the round does not stop it: it runs on to the hand's one
// sheet without the plug-in's members. ClearRoundFromTable is the one clear-up of
// what a round leaves, called by EndTreasureBoxes, ExitProps and ExitPropsAndClearRound.
#include "props/props.h"

#include "client/client.h"

namespace props {

namespace {

// The plug-in's treasure-box mode.
constexpr rt::Integer kBoxMode = 2;
// Boxes come in groups of five: the local player's, or one group per other seat.
constexpr int kGroupSize = 5;
// The countdown counts seconds of 20 passes, from 5.
constexpr rt::Integer kBoxTicksPerSecond = 20;
constexpr rt::Integer kBoxSeconds = 5;
// The seconds at which the waiting player's round opens the others' boxes.
constexpr rt::Integer kWaitingOpensAt = 2;
// The box drawn at random: a number from [0, 1) times 4, halves to even.
constexpr double kRandomBoxes = 4;
// The banner of the round: 50 high, red.
constexpr rt::Long kBannerHeight = 50;
constexpr rt::Long kRed = 0xFF;
// The plug-in's animation at the fly point.
constexpr rt::Integer kOpeningAnimation = 1;

const QString kChooseText = QStringLiteral("请选择一个宝箱打开");
const QString kWaitForOthersText = QStringLiteral("请等待其他玩家打开宝箱");
const QString kWaitText = QStringLiteral("请等待玩家打开宝箱");

QString withSeconds(const QString& text, rt::Integer seconds) { return text + u'\n' + QString::number(seconds); }

} // namespace

bool Props::hasBoxRecord(int pos) const {
    return !Prop_ScoreType[0][pos].isEmpty() || !Prop_ScoreType[1][pos].isEmpty();
}

bool Props::boxLoaded(rt::Integer box) const { return box >= 0 && m_client.MainForm.ImgProp.exists(box); }

rt::Integer Props::drawBox() const { return rt::CInt(m_client.services().random->next() * kRandomBoxes); }

void Props::placeClosedBox(int k, bool enabled) {
    ui::Image& box = m_client.MainForm.ImgProp[k];
    // Sizes from the plug-in below 0 count as 0.
    box.Move(Prop_BoxPlaces[k][0], Prop_BoxPlaces[k][1], std::max<rt::Long>(0, Prop_ClosedSize[0]),
             std::max<rt::Long>(0, Prop_ClosedSize[1]));
    box.setPicture(Prop_ClosedPicture);
    box.setVisible(true);
    box.setEnabled(enabled);
    box.ZOrder(0);
}

void Props::StartTreasureBoxes() {
    shell::MainForm& form = m_client.MainForm;
    form.LbProp.setCaption(QString());
    Prop_BaoChs.fill(-1);

    int first = 0;
    while (first <= 3 && !hasBoxRecord(first)) ++first;
    if (first > 3) {
        // No seat has a box record: no round.
        showSheet();
        if (Prop_GameDllState >= 1) callPlugin([](Plugin& p) { p.InitShowNext(false); });
        return;
    }

    QString text;
    if (first == 0) {
        // The local player chooses one of the first five boxes.
        if (Prop_GameDllState == kBoxMode)
            for (int k = 0; k < kGroupSize; ++k)
                if (boxLoaded(k)) placeClosedBox(k, true);
        text = kChooseText;
    } else {
        // Each other seat with a record gets the next group, shown only, and a box of it.
        int group = 0;
        for (int pos = 1; pos <= 3; ++pos) {
            if (!hasBoxRecord(pos)) continue;
            for (int k = kGroupSize * group; k < kGroupSize * (group + 1); ++k)
                if (boxLoaded(k)) placeClosedBox(k, false);
            Prop_BaoChs[pos] = kGroupSize * group + drawBox();
            ++group;
        }
        text = kWaitForOthersText;
    }

    showCentredBanner(TextDisplayWidth(text), kBannerHeight, kRed, withSeconds(text, kBoxSeconds));

    // A timed prop banner stops counting.
    Prop_BannerOn = 0;
    Prop_BoxRoundOn = -1;
    Prop_BoxTicks = 0;
    Prop_BoxSeconds = kBoxSeconds;
}

void Props::boxCountdown() {
    Prop_BoxTicks = rt::addInt(Prop_BoxTicks, 1);
    if (Prop_BoxTicks < kBoxTicksPerSecond) return;
    Prop_BoxTicks = 0;
    Prop_BoxSeconds = rt::subInt(Prop_BoxSeconds, 1);
    ui::Label& banner = m_client.MainForm.LbProp;
    if (Prop_BoxChosen) {
        // The opening is under way.
        Prop_BoxRoundOn = 0;
        return;
    }
    // Who chooses was settled when the boxes were laid out: the local player when
    // they have a box record (their boxes are shown), otherwise the other seats.
    if (!hasBoxRecord(0)) {
        banner.setCaption(withSeconds(kWaitText, Prop_BoxSeconds));
        if (Prop_BoxSeconds > kWaitingOpensAt) return;
        Prop_BoxRoundOn = 0;
        OpenTreasureBox(-1);
        return;
    }
    banner.setCaption(withSeconds(kChooseText, Prop_BoxSeconds));
    if (Prop_BoxSeconds > 0) return;
    // Time is up: a box of the player's group at random; with the boxes gone, the
    // sheet at once.
    Prop_BoxRoundOn = 0;
    const rt::Integer box = drawBox();
    if (!boxLoaded(box)) {
        showSheetAfterBoxes();
        return;
    }
    OpenTreasureBox(box);
}

void Props::OpenTreasureBox(rt::Integer box) {
    std::vector<BoxFlight> flights;
    if (box == -1) {
        for (int pos = 1; pos <= 3; ++pos)
            if (boxLoaded(Prop_BaoChs[pos])) flights.push_back({Prop_BaoChs[pos], static_cast<rt::Integer>(pos)});
    } else {
        if (!boxLoaded(box)) return;
        Prop_BaoChs[0] = box;
        flights.push_back({box, 0});
    }
    flyBoxes(std::move(flights), true, [this] { startBoxEffect(); });
}

void Props::startBoxEffect() {
    shell::MainForm& form = m_client.MainForm;
    for (int pos = 0; pos <= 3; ++pos) {
        if (!boxLoaded(Prop_BaoChs[pos])) continue;
        form.ImgProp[Prop_BaoChs[pos]].setVisible(false);
        form.ImgProp[Prop_BaoChs[pos]].setEnabled(false);
    }
    if (Prop_GameDllState == kBoxMode) callPlugin([](Plugin& p) { p.ShowGif(kOpeningAnimation, true); });
    // The plug-in's timing, checked: at least one step, an interval of at least 1 ms.
    const rt::Integer interval = Prop_EffectTiming[0] >= 1 ? Prop_EffectTiming[0] : 50;
    form.TimerProp.setInterval(interval);
    Prop_EffectCount = 0;
    Prop_EffectRunning = -1;
    Prop_BannerOn = 0;
    Prop_EffectSteps = std::max<rt::Integer>(1, Prop_EffectTiming[1]);
    ShowPropCoinText(-1);
    form.TimerProp.setEnabled(true);
}

void Props::FinishBoxEffect() {
    if (Prop_GameDllState > 0) callPlugin([](Plugin& p) { p.ShowGif(kOpeningAnimation, false); });
    std::vector<BoxFlight> flights;
    if (Prop_BaoChs[0] == -1) {
        for (int pos = 1; pos <= 3; ++pos)
            if (boxLoaded(Prop_BaoChs[pos])) flights.push_back({Prop_BaoChs[pos], static_cast<rt::Integer>(pos)});
    } else if (boxLoaded(Prop_BaoChs[0])) {
        flights.push_back({Prop_BaoChs[0], 0});
    }
    flyBoxes(std::move(flights), false, [this] { showSheetAfterBoxes(); });
}

void Props::showSheetAfterBoxes() {
    showSheet();
    if (Prop_GameDllState > 0) callPlugin([](Plugin& p) { p.InitShowNext(false); });
    // The banner stays a second longer, on a timer, also when the plug-in went
    // during the round.
    m_pauseTimer.setEnabled(false);
    m_pauseTimer.setEnabled(true);
}

void Props::EndTreasureBoxes() {
    if (Prop_BoxRoundEnded) return;
    Prop_BoxRoundEnded = -1;
    ClearRoundFromTable();
    if (Prop_GameDllState > 0) callPlugin([](Plugin& p) { p.InitShowNext(true); });
}

void Props::ClearRoundFromTable() {
    shell::MainForm& form = m_client.MainForm;
    Prop_BoxRoundOn = 0;
    Prop_EffectRunning = 0;
    Prop_EffectCount = 0;
    Prop_BannerOn = 0;
    form.TimerProp.setEnabled(false);
    m_pauseTimer.setEnabled(false);
    stopFlights();
    for (int k = 0; k <= form.ImgProp.UBound(); ++k) {
        if (!form.ImgProp.exists(k)) continue;
        ui::Image& box = form.ImgProp[k];
        if (!box.Visible() && !box.Enabled()) continue;
        box.setVisible(false);
        box.setEnabled(false);
    }
    form.LbProp.setCaption(QString());
    form.LbProp.setVisible(false);
    clearScores();
}

void Props::unloadBoxes() {
    shell::MainForm& form = m_client.MainForm;
    stopFlights();
    for (int i = form.ImgProp.UBound(); i >= 1; --i)
        if (form.ImgProp.exists(i)) form.ImgProp.Unload(i);
}

} // namespace props
