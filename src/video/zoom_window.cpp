#include "video/zoom_window.h"

#include "client/client.h"
#include "shell/pictures.h"

#include <array>

namespace video {

namespace {

constexpr int kPanes = 4;
const char* const kNames[kPanes] = {"frm_Local", "frm_Remote1", "frm_Remote2", "frm_Remote3"};
const char* const kCaptions[kPanes] = {"Local", "Remote", "Form1", "Form1"};
// Only the own picture's window has tooltips on its buttons.
const char* const kOwnTips[3] = {"关闭", "放大", "缩小"};
// The buttons' 17 x 16 icons: g_sPicVideoIcon(10..12), fixed at design.
constexpr int kButtonIcon = 860;

constexpr std::array<ZoomGeometry, 3> kGeometry = {{
    {2625, 2070, 110, 230, 2400, 1800},
    {4140, 3225, 150, 240, 3840, 2880},
    {6510, 5115, 240, 480, 6000, 4500},
}};

// The buttons at normal size; a step scales them by 3/2 or 2/3 from there.
constexpr double kButtonWidth = 225;
constexpr double kButtonHeight = 240;
// After a step to normal size the buttons' Lefts are fixed.
constexpr double kNormalLefts[3] = {3750, 3380, 3000};
// After a step to small or large size: the close button's gap to the right edge,
// the gap between buttons and the row's Top.
struct ButtonRow {
    double edge, gap, top;
};
constexpr ButtonRow kSmallRow = {80, 60, 30};
constexpr ButtonRow kLargeRow = {150, 60, 80};

// A placement rule: Left = ML + left * (MW - W) + leftOfMain * MW and
// Top = MT + top * (MH - H) + topOfMain * MH.
struct Rule {
    double left, leftOfMain, top, topOfMain;
};
// By pane, then by ZoomPlacement. The own picture's window sits left of and below
// the centre, at large size in the bottom left corner; the remote windows above
// the centre, at large size along the top edge. frm_Remote3 keeps its opening rule
// at every size (where frm_Remote1's step rules would place it over frm_Remote1).
constexpr Rule kRules[kPanes][3] = {
    {{0.5, -0.2, 0.5, 0.2}, {0.5, -0.2, 0.5, 0.2}, {0, 0.05, 1, -0.07}},
    {{0.5, -0.25, 0.5, -0.2}, {0.5, -0.2, 0.5, -0.2}, {0, 0.05, 0, 0.07}},
    {{0.5, 0, 0.5, -0.2}, {0.5, 0.2, 0.5, -0.2}, {1, -0.05, 0, 0.07}},
    {{0.5, 0.25, 0.5, -0.2}, {0.5, 0.25, 0.5, -0.2}, {0.5, 0.25, 0.5, -0.2}},
};

} // namespace

const ZoomGeometry& zoomGeometry(ZoomSize size) { return kGeometry[static_cast<std::size_t>(size)]; }

ZoomWindowForm::ZoomWindowForm(Client& client, rt::Integer pane)
    : ui::Form(ui::Toolkit::from(client.services()), QString::fromLatin1(kNames[pane])), vshow1(*this, "vshow1"),
      ImgCmd(*this, "ImgCmd", {0, 1, 2}), m_client(client), m_pane(pane) {
    setCaption(QString::fromLatin1(kCaptions[pane]));
    setBorderStyle(0);
    vshow1.attach(client.services());
    for (int i = 0; i <= 2; ++i) {
        ui::Image& button = ImgCmd[i];
        button.setStretch(true);
        button.setPicture(shell::pictureResource(kButtonIcon + i));
        if (pane == 0) button.setToolTipText(QString::fromUtf8(kOwnTips[i]));
    }
    MouseDown = [this](int b, int s, double x, double y) { Form_MouseDown(b, s, x, y); };
    ImgCmd.Click = [this](int index) { ImgCmd_Click(index); };
}

void ZoomWindowForm::setBackground(ZoomSize size) {
    shell::Shell& s = m_client.shell;
    const rt::Integer index = static_cast<rt::Integer>(size) + PicSetOffset;
    s.LoadGifResource(rt::CIntText(s.g_sPicVideoWindow[index]), QStringLiteral("GIF"), *this);
}

void ZoomWindowForm::Form_Load() {
    const shell::Shell& s = m_client.shell;
    const double sx = s.g_fScaleX, sy = s.g_fScaleY;
    PicSetOffset = s.g_fScaleX < 1 ? 3 : 0;
    setBackground(ZoomSize::Normal);
    if (vshow1.hasObject()) {
        vshow1.call([](OcumoShow::vshow& v) {
            v.setAutoResize(true);
            v.setUserJPG(true);
        });
    }
    const ZoomGeometry& g = zoomGeometry(ZoomSize::Normal);
    Move(Left(), Top(), g.width * sx, g.height * sy);
    vshow1.Move(g.showLeft * sx, g.showTop * sy, g.showWidth * sx, g.showHeight * sy);
    placeButtonsAtLoad();
}

void ZoomWindowForm::placeButtonsAtLoad() {
    const double sx = m_client.shell.g_fScaleX, sy = m_client.shell.g_fScaleY;
    const double w = kButtonWidth * sx, h = kButtonHeight * sy;
    // Right to left from the display control's right edge, half a button apart.
    for (int i = 0; i <= 2; ++i) ImgCmd[i].Move(Width() - vshow1.Left() - (i + 1) * w - 0.5 * i * w, 0, w, h);
}

void ZoomWindowForm::placeButtonsAfterStep(ZoomSize from, ZoomSize to) {
    const double sx = m_client.shell.g_fScaleX, sy = m_client.shell.g_fScaleY;
    // Larger or smaller by half a step: 3/2 from small to normal and normal to large.
    const bool grow = static_cast<int>(to) > static_cast<int>(from);
    const auto scaled = [grow](double v) { return grow ? v * 3 / 2 : v * 2 / 3; };
    if (to == ZoomSize::Normal) {
        for (int i = 0; i <= 2; ++i) {
            ui::Image& b = ImgCmd[i];
            b.Move(kNormalLefts[i] * sx, 0, scaled(b.Width()), scaled(b.Height()));
        }
        return;
    }
    const ButtonRow& row = to == ZoomSize::Large ? kLargeRow : kSmallRow;
    for (int i = 0; i <= 2; ++i) {
        ui::Image& b = ImgCmd[i];
        const double w = scaled(b.Width()), h = scaled(b.Height());
        const double left = i == 0 ? Width() - w - row.edge * sx : ImgCmd[i - 1].Left() - w - row.gap * sx;
        b.Move(left, row.top * sy, w, h);
    }
}

void ZoomWindowForm::Place(ZoomPlacement placement) {
    const shell::MainForm& main = m_client.MainForm;
    const Rule& r = kRules[m_pane][static_cast<int>(placement)];
    const double mw = main.Width(), mh = main.Height();
    Move(main.Left() + r.left * (mw - Width()) + r.leftOfMain * mw,
         main.Top() + r.top * (mh - Height()) + r.topOfMain * mh);
}

void ZoomWindowForm::StepTo(ZoomSize target) {
    const shell::Shell& s = m_client.shell;
    const double sx = s.g_fScaleX, sy = s.g_fScaleY;
    const ZoomSize from = m_size;
    m_size = target;
    setBackground(target);
    const ZoomGeometry& g = zoomGeometry(target);
    Move(Left(), Top(), g.width * sx, g.height * sy);
    Place(target == ZoomSize::Large ? ZoomPlacement::StepToLarge : ZoomPlacement::Step);
    vshow1.Move(g.showLeft * sx, g.showTop * sy, g.showWidth * sx, g.showHeight * sy);
    m_client.video.StartZoomFeed(m_pane);
    placeButtonsAfterStep(from, target);
}

void ZoomWindowForm::ImgCmd_Click(int Index) {
    switch (Index) {
    case 0: Unload(); break;
    case 1:
        if (m_size != ZoomSize::Large) StepTo(m_size == ZoomSize::Small ? ZoomSize::Normal : ZoomSize::Large);
        break;
    case 2:
        if (m_size != ZoomSize::Small) StepTo(m_size == ZoomSize::Large ? ZoomSize::Normal : ZoomSize::Small);
        break;
    default: break;
    }
}

void ZoomWindowForm::Form_MouseDown(int Button, int, double, double) {
    if (Button == ui::kLeftButton) startSystemMove();
}

void ZoomWindowForm::ShowFrame(const QByteArray& frame) {
    if (frame.isEmpty() || !vshow1.hasObject()) return;
    vshow1.call([&](OcumoShow::vshow& v) { v.Frame(frame); });
}

} // namespace video
