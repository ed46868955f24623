// The main window's handlers of the table input: their wiring to the controls
// (wireTableInput, called by the MainForm constructor).
#include "shell/main_form.h"

#include "client/client.h"

namespace shell {

void MainForm::wireTableInput() {
    // The hand tiles, the claim buttons and the chow and kong choices.
    MJ_Image.MouseDown = [this](int i, int b, int s, double x, double y) { MJ_Image_MouseDown(i, b, s, x, y); };
    MJ_Image.MouseMove = [this](int i, int b, int s, double x, double y) { MJ_Image_MouseMove(i, b, s, x, y); };
    Operation.Click = [this](int i) { Operation_Click(i); };
    Chi.Click = [this](int i) { Chi_Click(i); };
    Gang.Click = [this](int i) { Gang_Click(i); };

    // The table buttons; the window's close button runs button 8 through AnNiu.Click.
    AnNiu.Click = [this](int i) { AnNiu_Click(i); };
    AnNiu.MouseMove = [this](int i, int b, int s, double x, double y) { AnNiu_MouseMove(i, b, s, x, y); };
    TimerShuffle.Timer_ = [this] { TimerShuffle_Timer(); };

    // The bare table surface and its background.
    Pic1.Click = [this] { Pic1_Click(); };
    Pic2.Click = [this] { Pic2_Click(); };
    Pic1.MouseMove = [this](int b, int s, double x, double y) { Pic1_MouseMove(b, s, x, y); };
    Pic1.MouseUp = [this](int b, int s, double x, double y) { Pic1_MouseUp(b, s, x, y); };
    Pic2.MouseUp = [this](int b, int s, double x, double y) { Pic2_MouseUp(b, s, x, y); };
    Pic1.PressLeavesKeyboard = [this](int b) { return SurfacePressLeavesKeyboard(b); };
    Pic2.PressLeavesKeyboard = [this](int b) { return SurfacePressLeavesKeyboard(b); };

    // Hover help: the doubling plaques and the players' panels.
    imgBeishu.MouseMove = [this](int b, int s, double x, double y) { imgBeishu_MouseMove(b, s, x, y); };
    lblDifen.MouseMove = [this](int b, int s, double x, double y) { lblDifen_MouseMove(b, s, x, y); };
    Imgwealth.MouseMove = [this](int b, int s, double x, double y) { Imgwealth_MouseMove(b, s, x, y); };
    lbwealth.MouseMove = [this](int b, int s, double x, double y) { lbwealth_MouseMove(b, s, x, y); };
    Tou.MouseMove = [this](int i, int b, int s, double x, double y) { Tou_MouseMove(i, b, s, x, y); };
    Nid.MouseMove = [this](int i, int b, int s, double x, double y) { Nid_MouseMove(i, b, s, x, y); };
    Cash.MouseMove = [this](int i, int b, int s, double x, double y) { Cash_MouseMove(i, b, s, x, y); };
    Level.MouseMove = [this](int i, int b, int s, double x, double y) { Level_MouseMove(i, b, s, x, y); };

    // The main window's and the table's keys.
    KeyDown = [this](int& key, int shift) { Form_KeyDown(key, shift); };
    Pic1.KeyDown = [this](int& key, int shift) { Pic1_KeyDown(key, shift); };
    Pic2.KeyDown = [this](int& key, int shift) { Pic2_KeyDown(key, shift); };
    // The table's keys work from its first activation, and after a window closes that
    // was opened before any control of the table had the keyboard.
    setKeyboardHome(&Pic1);
}

} // namespace shell
