// The props banner MainForm.LbProp and its timer TimerProp: the plug-in's timed
// banners, the coin panel that counts while a treasure box opens, and the box
// flights, which run on a timer of their own: five moves 37 ms apart, the last of
// which continues the round. Nothing waits or pumps events. The round's banner and
// the coin panel are centred on the plug-in's banner point (showCentredBanner).
#include "props/props.h"

#include "client/client.h"
#include "runtime/gbk.h"
#include "runtime/strings.h"
#include "shell/general.h"

#include <QStringList>

#include <algorithm>

namespace props {

namespace {

// A banner's colour is a blue-green-red Long; a timer's interval at most 65535 ms.
constexpr rt::Long kLargestColour = 0xFFFFFF;
constexpr rt::Long kLongestInterval = 65535;
constexpr int kCentred = 2;
// A centred banner is 14 pixels a display column wide.
constexpr rt::Long kColumnWidth = 14;
// The coin panel: yellow, 30 pixels a line (50 for up to two).
constexpr rt::Long kYellow = 0xFFFF;
constexpr rt::Long kLineHeight = 30;
constexpr rt::Long kShortPanelHeight = 50;
constexpr int kPanelMargin = 4;
// Chat history lines of the final amounts.
constexpr int kHistoryWidth = 44;
// A flight: five moves, 37 ms apart.
constexpr int kFlightSteps = 5;
constexpr rt::Integer kFlightStepMs = 37;
// The banner stays a second after the round's sheet.
constexpr int kPauseMs = 1000;

const QString kCoins = QStringLiteral("金币");

// A whole amount as the panel writes it.
QString amountText(double amount) { return rt::CStr(rt::roundHalfEven(amount)); }

} // namespace

Props::Props(Client& client)
    : m_client(client), m_flightTimer(client.services().timers, QStringLiteral("TimerPropFlight")),
      m_pauseTimer(client.services().timers, QStringLiteral("TimerPropPause"), kPauseMs) {
    Prop_BaoChs.fill(-1);
    m_flightTimer.Timer_ = [this] { guarded([this] { flightStep(); }); };
    m_pauseTimer.Timer_ = [this] {
        m_pauseTimer.setEnabled(false);
        m_client.MainForm.LbProp.setVisible(false);
    };
}

// --- The banner ---------------------------------------------------------------------------

void Props::ShowPropBanner(const QString& text, const std::vector<rt::Long>& layout,
                           const std::vector<rt::Long>& params) {
    // A layout from the plug-in with a negative size is dropped.
    if (layout.size() < 4 || layout[0] < 0 || layout[1] < 0) return;
    ui::Label& banner = m_client.MainForm.LbProp;
    const auto param = [&params](std::size_t i) { return i < params.size() ? params[i] : 0; };
    // The round's banner would hide it at the end of its second.
    m_pauseTimer.setEnabled(false);
    banner.setVisible(false);
    banner.Move(layout[2], layout[3], layout[0], layout[1]);
    if (param(2) > 0) banner.setFontSize(param(2));
    if (params.size() > 3 && param(3) >= 0 && param(3) <= kLargestColour) banner.setForeColor(param(3));
    if (params.size() > 4 && param(4) >= 0 && param(4) <= 2)
        banner.setAlignment(static_cast<int>(param(4))); // left, right, centre
    banner.setCaption(text);
    banner.setVisible(true);
    banner.ZOrder(0);
    if (param(0) < 1 || param(1) < 1) return; // no time limit
    ui::Timer& timer = m_client.MainForm.TimerProp;
    timer.setInterval(static_cast<int>(std::min(param(0), kLongestInterval)));
    Prop_BannerLength = param(1);
    Prop_BannerTicks = 0;
    Prop_BannerOn = -1;
    timer.setEnabled(true);
}

void Props::TimerProp_Timer() {
    ui::Timer& timer = m_client.MainForm.TimerProp;
    timer.setEnabled(false);
    // A banner's ticks are not counted while a box opens.
    if (Prop_BannerOn && !Prop_EffectRunning) {
        Prop_BannerTicks = Prop_BannerTicks + 1;
        if (Prop_BannerTicks == Prop_BannerLength) {
            ui::Label& banner = m_client.MainForm.LbProp;
            banner.setCaption(QString());
            banner.setVisible(false);
            Prop_BannerTicks = 0;
            Prop_BannerOn = 0;
            return;
        }
    }
    if (Prop_EffectRunning) {
        Prop_EffectCount = rt::addInt(Prop_EffectCount, 1);
        if (Prop_EffectCount >= Prop_EffectSteps) {
            Prop_EffectRunning = 0;
            Prop_EffectCount = 0;
            ShowPropCoinText(Prop_EffectSteps);
            FinishBoxEffect();
            return;
        }
        ShowPropCoinText(Prop_EffectCount);
    }
    timer.setEnabled(true);
}

// --- The coin panel -------------------------------------------------------------------------

void Props::ShowPropCoinText(rt::Integer step) {
    ui::Label& panel = m_client.MainForm.LbProp;
    CoinLayout& layout = Prop_CoinLayout;
    if (step == -1) {
        layout.NameWidth = 0;
        for (int i = 0; i <= 3; ++i) {
            Prop_CoinNames[i] = Prop_ScoreType[0][i];
            layout.NameWidth = std::max(layout.NameWidth, TextDisplayWidth(Prop_CoinNames[i]));
        }
        layout.Increment.fill(0);
        layout.Shown.fill(0);
        int lines = 0;
        double largest = 0;
        rt::Integer widestPiece = 0;
        for (int i = 0; i <= 3; ++i) {
            if (Prop_Score[i] > 0) {
                layout.Increment[i] = static_cast<float>(Prop_Score[i] / Prop_EffectSteps);
                lines += 2;
                largest = std::max(largest, Prop_Score[i]);
            }
            if (Prop_ScoreType[1][i].isEmpty()) continue;
            for (const QString& piece : Prop_ScoreType[1][i].split(u'|')) {
                ++lines;
                widestPiece = std::max(widestPiece, TextDisplayWidth(piece));
            }
        }
        const rt::Long height = lines > 2 ? kLineHeight * lines : kShortPanelHeight;
        layout.NumberWidth = static_cast<rt::Integer>(rt::CStr(largest).size());
        const rt::Long columns = layout.NumberWidth + layout.NameWidth > widestPiece
                                     ? layout.NumberWidth + layout.NameWidth + kPanelMargin
                                     : widestPiece + kPanelMargin;
        showCentredBanner(columns, height, kYellow, QString());
        return;
    }

    QStringList text;
    if (step < Prop_EffectSteps) {
        // Counting: a loss shows 0 until the final step.
        for (int i = 0; i <= 3; ++i) {
            if (Prop_Score[i] == 0) continue;
            text << Prop_CoinNames[i] + shell::PadRight(amountText(layout.Shown[i]), layout.NumberWidth) + kCoins;
            layout.Shown[i] += layout.Increment[i];
        }
    } else {
        chat::Chat& chat = m_client.chat;
        for (int i = 0; i <= 3; ++i) {
            if (Prop_Score[i] != 0) {
                // What the sheet books: a loss takes no more than the seat's gold.
                const double booked = m_client.results.PropsChangeToBook(i);
                const QString amount = Prop_CoinNames[i] + shell::PadRight(rt::CStr(booked), layout.NumberWidth);
                // Only the first line of the history gets the word.
                chat.AddHistoryLines(text.isEmpty() ? amount + kCoins : amount, kHistoryWidth);
                text << amount + kCoins;
            }
            if (Prop_ScoreType[1][i].isEmpty()) continue;
            for (const QString& piece : Prop_ScoreType[1][i].split(u'|')) {
                chat.AddHistoryLines(piece, kHistoryWidth);
                text << piece;
            }
        }
        chat.PutNewestSystemLine(text.join(u'\n'));
    }
    panel.setCaption(text.join(u'\n'));
    panel.ZOrder(0);
}

void Props::showCentredBanner(rt::Long columns, rt::Long height, rt::Long colour, const QString& caption) {
    ui::Label& banner = m_client.MainForm.LbProp;
    const rt::Long width = columns * kColumnWidth;
    banner.setCaption(caption);
    banner.Move(Prop_BannerCentre[0] - width / 2.0, Prop_BannerCentre[1], width, height);
    banner.setAlignment(kCentred);
    banner.setForeColor(colour);
    banner.setVisible(true);
    banner.ZOrder(0);
}

rt::Integer Props::TextDisplayWidth(const QString& text) { return static_cast<rt::Integer>(gbk::displayWidth(text)); }

// --- Box flights ------------------------------------------------------------------------------

void Props::flyBoxes(std::vector<BoxFlight> flights, bool flyIn, std::function<void()> then) {
    if (flights.empty()) {
        if (then) then();
        return;
    }
    const BoxFlight next = flights.front();
    flights.erase(flights.begin());
    AnimatePropImage(next.box, flyIn, next.seat,
                     [this, rest = std::move(flights), flyIn, then = std::move(then)]() mutable {
                         flyBoxes(std::move(rest), flyIn, std::move(then));
                     });
}

void Props::AnimatePropImage(rt::Integer box, bool flyIn, rt::Integer seat, std::function<void()> then) {
    if (!boxLoaded(box) || seat < 0 || seat > 3) return;
    shell::MainForm& form = m_client.MainForm;
    ui::Image& image = form.ImgProp[box];
    const double flyX = Prop_FlyPoint[0];
    const double flyY = Prop_FlyPoint[1];
    const auto whole = [](double v) { return static_cast<rt::Long>(rt::roundHalfEven(v)); };
    if (flyIn) {
        image.setEnabled(false);
        // The rest of its group goes.
        const int first = box / 5 * 5;
        for (int k = first; k <= first + 4; ++k) {
            if (k == box || !form.ImgProp.exists(k) || !form.ImgProp[k].Visible()) continue;
            form.ImgProp[k].setVisible(false);
            form.ImgProp[k].setEnabled(false);
        }
        MoveControlAnimated(whole(image.Left()), whole(image.Top()), whole(flyX - Prop_ClosedSize[0] / 2.0),
                            whole(flyY - Prop_ClosedSize[1] / 2.0), box, [this, box, then = std::move(then)] {
                                m_client.MainForm.ImgProp[box].setVisible(false);
                                if (then) then();
                            });
        return;
    }
    const rt::Long width = std::max<rt::Long>(0, Prop_OpenedSize[0]);
    const rt::Long height = std::max<rt::Long>(0, Prop_OpenedSize[1]);
    image.Move(flyX - width / 2.0, flyY - height / 2.0, width, height);
    image.setPicture(Prop_OpenedPicture);
    image.setVisible(true);
    // It stays at its seat, shown.
    MoveControlAnimated(whole(image.Left()), whole(image.Top()), Prop_SeatTargets[seat][0], Prop_SeatTargets[seat][1],
                        box, std::move(then));
}

bool Props::MoveControlAnimated(rt::Long x0, rt::Long y0, rt::Long x1, rt::Long y1, rt::Integer box,
                                std::function<void()> then) {
    if (!boxLoaded(box)) return false;
    // In double: the ends may lie anywhere a Long reaches.
    const double dx = (static_cast<double>(x1) - x0) / kFlightSteps;
    const double dy = (static_cast<double>(y1) - y0) / kFlightSteps;
    m_flight = Flight{box, static_cast<double>(x0), static_cast<double>(y0), dx, dy, 0, std::move(then)};
    flightStep();
    return true;
}

void Props::flightStep() {
    m_flightTimer.setEnabled(false);
    if (!m_flight) return;
    Flight& flight = *m_flight;
    if (flight.step == kFlightSteps) {
        // The last wait is over: the round goes on.
        std::function<void()> then = std::move(flight.then);
        m_flight.reset();
        if (then) then();
        return;
    }
    if (!boxLoaded(flight.box)) {
        m_flight.reset();
        return;
    }
    ++flight.step;
    m_client.MainForm.ImgProp[flight.box].Move(flight.x0 + flight.step * flight.dx,
                                               flight.y0 + flight.step * flight.dy);
    WaitMs(kFlightStepMs);
}

void Props::WaitMs(rt::Integer ms) {
    m_flightTimer.setInterval(std::clamp<int>(ms, 1, kLongestInterval));
    m_flightTimer.setEnabled(true);
}

void Props::stopFlights() {
    m_flightTimer.setEnabled(false);
    m_flight.reset();
}

void Props::guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const rt::RuntimeError&) { m_client.shell.RestoreLobbyAndEnd(); }
}

} // namespace props
