// The zoom windows: one floating window per video pane that shows the pane's
// picture larger (frm_Local for the own camera, pane 0; frm_Remote1..3 for the
// other players' panes). The four are one design and differ only in their pane,
// captions, tooltips and placement. A window has three sizes, switched by its
// own enlarge and shrink buttons, a close button, and is dragged by its body.
// Positions and sizes are in twips: Lefts and Widths times g_fScaleX, Tops and
// Heights times g_fScaleY. The buttons' icons are pictures 860-862, the
// backgrounds 870-875 (the second set of three on a small screen).
//
// VideoChat keeps the four as form slots and decides when they go: taking a
// remote pane down (the hand's end, a user leaving, the gold check) only hides
// its window; new user information and leaving the table unload the remote
// windows, minimising unloads the visible ones and the shutdown all four.
#pragma once

#include "runtime/runtime.h"
#include "ui/control_array.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "video/hosted_control.h"

class Client;

namespace video {

// The sizes by index; the background of a size is g_sPicVideoWindow(index + PicSetOffset).
enum class ZoomSize : int { Small = 0, Normal = 1, Large = 2 };

// One size's design geometry in twips, before the scale factors: the window and
// its display control.
struct ZoomGeometry {
    double width, height;
    double showLeft, showTop, showWidth, showHeight;
};
const ZoomGeometry& zoomGeometry(ZoomSize size);

// How a window is placed relative to the main window: when it opens, after a
// size step to small or normal, after a size step to large.
enum class ZoomPlacement : int { Opening = 0, Step = 1, StepToLarge = 2 };

class ZoomWindowForm : public ui::Form {
public:
    // The window of `pane` (0 own camera, 1..3 the remote panes).
    ZoomWindowForm(Client& client, rt::Integer pane);

    // The zoomed picture.
    DisplayHost vshow1;
    // 0 close, 1 enlarge, 2 shrink, in a row along the top edge, 0 rightmost.
    ui::ControlArray<ui::Image> ImgCmd;
    // 3 on a small screen (g_fScaleX < 1): the second set of backgrounds; 0 otherwise.
    rt::Integer PicSetOffset = 0;

    rt::Integer pane() const { return m_pane; }
    // The size the window has now (kept as an index; a window loads at normal size).
    ZoomSize size() const { return m_size; }

    // Background, display control and buttons at normal size.
    void Form_Load() override;
    // 0 unloads the window; 1 one size larger, 2 one size smaller (nothing at the end).
    void ImgCmd_Click(int Index);
    // A left press on the body drags the window; other buttons do nothing.
    void Form_MouseDown(int Button, int Shift, double X, double Y);

    // Left and Top by the window's rule for `placement`, from the main window and
    // the window's own current Width and Height.
    void Place(ZoomPlacement placement);
    // Shows a frame of the pane; a window without a display control (no video
    // library) and an empty frame show nothing.
    void ShowFrame(const QByteArray& frame);

private:
    // One size step to `target`, in the order the window's picture, size, place,
    // display control, the one-shot feed and then the buttons.
    void StepTo(ZoomSize target);
    void setBackground(ZoomSize size);
    void placeButtonsAtLoad();
    void placeButtonsAfterStep(ZoomSize from, ZoomSize to);

    Client& m_client;
    const rt::Integer m_pane;
    ZoomSize m_size = ZoomSize::Normal;
};

} // namespace video
