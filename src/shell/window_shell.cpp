// The main window's own frame and title band: the skin painted round the table,
// the close and minimise buttons with their three pictures, the drag strip, the
// two web banners and the file test other parts use. The close button does what the
// table's exit button does; a press on the drag strip first hides the floating
// windows (their owners set hideFloatingWindow) and then lets the system move the
// window. The banners' pages go through the platform's WebPages seam.
#include "chat/chat_forms.h"
#include "client/client.h"
#include "shell/file_lookup.h"
#include "shell/main_form.h"

namespace shell {

void MainForm::wireWindowShell() {
    ImgClose.Click = [this](int i) { ImgClose_Click(i); };
    ImgClose.MouseDown = [this](int i, int b, int s, double x, double y) { ImgClose_MouseDown(i, b, s, x, y); };
    ImgClose.MouseMove = [this](int i, int b, int s, double x, double y) { ImgClose_MouseMove(i, b, s, x, y); };
    ImgClose.MouseUp = [this](int i, int b, int s, double x, double y) { ImgClose_MouseUp(i, b, s, x, y); };
    ImgMin.Click = [this](int i) { ImgMin_Click(i); };
    ImgMin.MouseDown = [this](int i, int b, int s, double x, double y) { ImgMin_MouseDown(i, b, s, x, y); };
    ImgMin.MouseMove = [this](int i, int b, int s, double x, double y) { ImgMin_MouseMove(i, b, s, x, y); };
    ImgMin.MouseUp = [this](int i, int b, int s, double x, double y) { ImgMin_MouseUp(i, b, s, x, y); };
    LbMove.MouseDown = [this](int b, int s, double x, double y) { LbMove_MouseDown(b, s, x, y); };
    LbMove.MouseMove = [this](int b, int s, double x, double y) { LbMove_MouseMove(b, s, x, y); };
    WebBrowser1.DocumentComplete = [this](const QString& url) { WebBrowser1_DocumentComplete(url); };
    WebBrowser1.DownloadComplete = [this] { WebBrowser1_DownloadComplete(); };
    WebBrowser1.NavigateError = [this](const QString& url, int code) { WebBrowser1_NavigateError(url, code); };
    WebBrowser2.DownloadComplete = [this] { WebBrowser2_DownloadComplete(); };
    WebBrowser2.NavigateError = [this](const QString& url, int code) { WebBrowser2_NavigateError(url, code); };
    if (platform::WebPages* pages = m_client.services().webPages) {
        pages->attach(WebBrowser1);
        pages->attach(WebBrowser2);
    }
}

void MainForm::PaintSkinFrame() {
    const double W = Width(), H = Height();
    const ui::Picture& skin = Skin.picture();
    // Each part of the skin (x, y, width, height in twips) scaled to its place on the window.
    struct Part {
        double x, y, w, h, srcX, srcY, srcW, srcH;
    };
    const Part parts[] = {
        {0, 0, 120, 300, 0, 0, 120, 300},                  // top-left corner
        {120, 0, W - 240, 300, 120, 0, 120, 300},          // top edge
        {W - 120, 0, 120, 300, 570, 0, 120, 300},          // top-right corner
        {0, 300, 120, H - 420, 0, 300, 120, 2880},         // left edge
        {W - 120, 300, 120, H - 420, 570, 300, 120, 2880}, // right edge
        {0, H - 120, 120, 120, 0, 3180, 120, 120},         // bottom-left corner
        {120, H - 120, W - 240, 120, 120, 3180, 120, 120}, // bottom edge
        {W - 120, H - 120, 120, 120, 570, 3180, 120, 120}, // bottom-right corner
    };
    for (const Part& p : parts) PaintPicture(skin, p.x, p.y, p.w, p.h, p.srcX, p.srcY, p.srcW, p.srcH);

    if (!Icon().isNull()) {
        ImgIcon.setPicture(Icon());
        ImgIcon.setStretch(true);
        ImgIcon.Move(50, 50, 240, 240);
    }
    ui::Image& close = ImgClose[0];
    close.setLeft(ScaleWidth() - close.Width() - 70);
    close.setTop(25);
    close.setPicture(ImgClose[1].picture());
    close.ZOrder(0);
    ui::Image& minimise = ImgMin[0];
    minimise.setLeft(close.Left() - minimise.Width() - 30);
    minimise.setTop(25);
    minimise.setPicture(ImgMin[1].picture());
    minimise.ZOrder(0);
    LbMove.Move(290, 0, minimise.Left() - 290, close.Height() + 50);
    lcaption.Move(300, 25);
    lcaption.setForeColor(ui::rgb(255, 255, 255));
}

bool MainForm::Is_File_Exist(const QString& path, const QString& fileName) {
    // The stored name must equal fileName character for character: case counts here
    // although the lookup itself ignores it.
    return firstMatchingFile(path) == fileName;
}

// --- Title buttons ------------------------------------------------------------------
// Element 0 shows the picture of element 1 (normal), 2 (hover) or 3 (pressed);
// events of the other elements are ignored.

void MainForm::ImgClose_Click(int Index) {
    if (Index != 0) return;
    // The same as a click on the table's exit button, element 8 of the table buttons.
    if (AnNiu.Click) AnNiu.Click(8);
}

namespace {

enum TitlePicture { kNormal = 1, kHover = 2, kPressed = 3 };

void showTitlePicture(ui::ControlArray<ui::Image>& button, int picture) {
    button[0].setPicture(button[picture].picture());
}

} // namespace

// Mouse down shows the pressed picture, mouse up the hover one; a move shows the hover
// picture only while both buttons are idle, so once per visit and on one button at a time.
void MainForm::titleButtonMouse(ui::ControlArray<ui::Image>& button, int Index, TitleMouse what) {
    if (Index != 0) return;
    switch (what) {
    case TitleMouse::Down: showTitlePicture(button, kPressed); break;
    case TitleMouse::Up: showTitlePicture(button, kHover); break;
    case TitleMouse::Move:
        if (m_bTitleButtonsIdle != -1) return;
        showTitlePicture(button, kHover);
        m_bTitleButtonsIdle = 0;
        break;
    }
}

void MainForm::ImgClose_MouseDown(int Index, int, int, double, double) {
    titleButtonMouse(ImgClose, Index, TitleMouse::Down);
}
void MainForm::ImgClose_MouseMove(int Index, int, int, double, double) {
    titleButtonMouse(ImgClose, Index, TitleMouse::Move);
}
void MainForm::ImgClose_MouseUp(int Index, int, int, double, double) {
    titleButtonMouse(ImgClose, Index, TitleMouse::Up);
}

void MainForm::ImgMin_Click(int Index) {
    if (Index == 0) setWindowState(1);
}

void MainForm::ImgMin_MouseDown(int Index, int, int, double, double) {
    titleButtonMouse(ImgMin, Index, TitleMouse::Down);
}
void MainForm::ImgMin_MouseMove(int Index, int, int, double, double) {
    titleButtonMouse(ImgMin, Index, TitleMouse::Move);
}
void MainForm::ImgMin_MouseUp(int Index, int, int, double, double) { titleButtonMouse(ImgMin, Index, TitleMouse::Up); }

void MainForm::RestoreTitleButtons() {
    if (m_bTitleButtonsIdle != 0) return;
    m_bTitleButtonsIdle = -1;
    showTitlePicture(ImgClose, kNormal);
    showTitlePicture(ImgMin, kNormal);
}

// --- Drag strip ---------------------------------------------------------------------

void MainForm::LbMove_MouseDown(int Button, int, double, double) {
    if (Button != ui::kLeftButton) return;
    for (const auto& hide : hideFloatingWindow)
        if (hide) hide();
    LbMove.setMousePointer(ui::kPointerSizeAll);
    startSystemMove();
}

void MainForm::LbMove_MouseMove(int, int, double, double) {
    LbMove.setMousePointer(ui::kPointerArrow);
    RestoreTitleButtons();
}

// --- Web banners --------------------------------------------------------------------

void MainForm::WebBrowser1_DocumentComplete(const QString&) {
    if (m_client.shell.g_bBannerFailed == -1) return;
    WebBrowser1.Move(Bird.Left() + 2, Bird.Top() + 2);
    WebBrowser1.ZOrder(0);
    WebBrowser1.setVisible(true);
}

void MainForm::WebBrowser1_DownloadComplete() { M_Dom1 = WebBrowser1.LocationURL(); }

void MainForm::WebBrowser1_NavigateError(const QString&, int) {
    WebBrowser1.setVisible(false);
    m_client.shell.g_bBannerFailed = -1;
}

void MainForm::WebBrowser2_DownloadComplete() { M_Dom2 = WebBrowser2.LocationURL(); }

void MainForm::WebBrowser2_NavigateError(const QString&, int) { WebBrowser2.setVisible(false); }

// A page's own context menu never opens.
bool MainForm::M_Dom1_oncontextmenu() { return false; }
bool MainForm::M_Dom2_oncontextmenu() { return false; }

} // namespace shell
