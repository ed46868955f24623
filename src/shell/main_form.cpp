#include "shell/main_form.h"

#include "client/client.h"
#include "shell/pictures.h"

namespace shell {

namespace {

constexpr double kTwips = ui::kTwipsPerPixel;

void place(ui::Control& c, double left, double top, double width, double height) { c.Move(left, top, width, height); }

// A title-band control: design places in pixels, the window's unit in twips.
void placeOnWindow(ui::Control& c, double left, double top, double width, double height) {
    c.Move(left * kTwips, top * kTwips, width * kTwips, height * kTwips);
}

ui::Picture design(const char* name) { return designPictureOnFirstUse(QString::fromLatin1(name)); }

ui::Picture resource(int id) { return pictureResource(id); }

void transparentLabel(ui::Label& l, rt::Long colour) {
    l.setBackStyle(0);
    l.setForeColor(colour);
}

ui::Font fontOf(const char* name, double size, bool bold) {
    ui::Font f;
    f.name = QString::fromUtf8(name);
    f.size = size;
    f.bold = bold;
    return f;
}

} // namespace

MainForm::MainForm(Client& client)
    : ui::Form(ui::Toolkit::from(client.services()), QStringLiteral("MainForm")), Pic1(*this, "Pic1"),
      Pic2(*this, "Pic2"), Skin(*this, "Skin"), ImgIcon(*this, "ImgIcon"), lcaption(*this, "lcaption"),
      LbMove(*this, "LbMove"), ImgClose(*this, "ImgClose", {0, 1, 2, 3}), ImgMin(*this, "ImgMin", {0, 1, 2, 3}),
      MJ_Image(*this, "MJ_Image"), Operation(*this, "Operation"), Chi(*this, "Chi", {0, 1, 2, 3, 4, 5}),
      Gang(*this, "Gang", {0, 1, 2, 3, 4}), ZhiNan(*this, "ZhiNan"), Host(*this, "Host"), Zhuang(*this, "Zhuang"),
      Sai_Image(*this, "Sai_Image", {0, 1}), SZ_Image(*this, "SZ_Image"), imgsezi(*this, "imgsezi", {0, 1}),
      Time_Img(*this, "Time_Img"), Number(*this, "Number"), Speak(*this, "Speak", {0, 1, 2}), Words(*this, "Words"),
      tsSpeak(*this, "tsSpeak", {0, 1, 2}), imgKoupai(*this, "imgKoupai", {0, 1}), Tou(*this, "Tou"), Nid(*this, "Nid"),
      Cash(*this, "Cash"), Level(*this, "Level"), OK(*this, "OK"), AnNiu(*this, "AnNiu"), Tavik(*this, "Tavik"),
      Label3(*this, "Label3"), QX_Image(*this, "QX_Image"), Bank(*this, "Bank"), imgLocation(*this, "imgLocation"),
      Location(*this, "Location"), imgword1(*this, "imgword1"), imgword2(*this, "imgword2"),
      imgBeishu(*this, "imgBeishu"), lblDifen(*this, "lblDifen"), Imgwealth(*this, "Imgwealth"),
      lbwealth(*this, "lbwealth"), lbfont(*this, "lbfont", {0, 1, 2}), Sysmsg(*this, "Sysmsg", {0, 1}),
      Chat(*this, "Chat"), Lbchat(*this, "Lbchat"), Bird(*this, "Bird"), WebBrowser1(*this, "WebBrowser1"),
      WebBrowser2(*this, "WebBrowser2"), ImgShuffle(*this, "ImgShuffle"), LblShuffle(*this, "LblShuffle"),
      LbProp(*this, "LbProp"), ImgProp(*this, "ImgProp"), ocumo1(*this, "ocumo1"), vshow1(*this, "vshow1", {1, 2, 3}),
      P2PSocket1(*this, "P2PSocket1"), ImgKuang(*this, "ImgKuang", {1, 2, 3}),
      PicLocal(*this, "PicLocal", {0, 1, 2, 3}),
      ImCmd(*this, "ImCmd", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}),
      ImgShow(*this, "ImgShow", {1, 2, 3}), Tiplbl(*this, "Tiplbl"), TimerBong(*this, "TimerBong", 50),
      TimerKeepAlive(*this, "TimerKeepAlive", 5000), TimerChat(*this, "TimerChat", 800),
      TimerShuffle(*this, "TimerShuffle", 1000), TimerProp(*this, "TimerProp", 50),
      Timer_Zoom(*this, "Timer_Zoom", 100), Timer_Vshow1(*this, "Timer_Vshow1", 30),
      Timer_Vshow2(*this, "Timer_Vshow2", 30), Timer_Vshow3(*this, "Timer_Vshow3", 30),
      Winsock1(client.services().gameSocket), m_client(client) {
    initPictureResources();
    setCaption(QStringLiteral("orvane"));
    setBorderStyle(0);
    setIcon(design("icon"));
    // The large layout's window; start-up fits it to the screen.
    Move(0, 0, 15600, 11940);
    designTitleBand();
    designTable();
    designVideoPanes();
    wireWindowShell();
    wireWindowState();
    wireResults();
    wireTableInput();
    wireProps();
    wireChat();
    wireVideoChat();
    wirePaneButtons();
    TimerBong.Timer_ = [this] { TimerBong_Timer(); };
    TimerKeepAlive.Timer_ = [this] { TimerKeepAlive_Timer(); };
}

void MainForm::designTitleBand() {
    // The table surface fills the window inside the frame; start-up sets its place.
    place(Pic1, 120, 300, 15600 - 240, 11940 - 420);
    // The largest picture of the window, decoded when the table is first drawn.
    Pic1.setPicture(designPictureOnFirstUse(QStringLiteral("table")));
    // The small layout's background, painted onto Pic1 on small screens scaled to
    // Pic2's 800 x 600 (it is never shown itself, so it shares the one table picture).
    Pic2.setContainer(&Pic1);
    Pic2.setVisible(false);
    place(Pic2, 0, 0, 800, 600);
    Pic2.setPicture(designPictureOnFirstUse(QStringLiteral("table")));

    Skin.setVisible(false);
    Skin.setPicture(design("skin"));
    placeOnWindow(Skin, 166, 52, 46, 220);
    placeOnWindow(ImgIcon, 270, 116, 25, 17);
    // Wide enough for the whole caption (the design's 75 pixels cut it).
    placeOnWindow(lcaption, 270, 92, 120, 14);
    lcaption.setCaption(QStringLiteral("PelloraQuenta"));
    lcaption.setBackStyle(0);
    lcaption.setFont(fontOf("宋体", 10.5, true));
    placeOnWindow(LbMove, 5, 0, 209, 23);
    LbMove.setBackStyle(0);

    // Element 0 is the button shown; 1, 2, 3 hold the normal, hover and pressed pictures.
    const char* states[] = {"normal", "hover", "pressed"};
    struct Button {
        ui::ControlArray<ui::Image>& array;
        const char* kind;
        double top;
        const char* tip;
    };
    for (const Button& b : {Button{ImgClose, "close", 216, "关闭"}, Button{ImgMin, "min", 234, "最小化"}}) {
        for (int i = 0; i <= 3; ++i) {
            ui::Image& e = b.array[i];
            e.setPicture(
                design((QString::fromLatin1(b.kind) + '_' + states[i == 0 ? 0 : i - 1]).toLatin1().constData()));
            placeOnWindow(e, 238 + 18 * i, b.top, 16, 16);
            e.setVisible(i == 0);
        }
        b.array[0].setToolTipText(QString::fromUtf8(b.tip));
        setHandPointer(b.array[0]);
    }
}

void MainForm::designTable() {
    // Every control below lies on the table surface, in its pixels.
    enum Shown { kHidden = 0, kShown = 1 };
    enum Fit { kOwnSize = 0, kStretch = 1 };
    const auto image = [this](ui::Image& e, double l, double t, double w, double h, Fit fit, Shown shown,
                              const ui::Picture& picture = {}) {
        e.setContainer(&Pic1);
        e.setStretch(fit == kStretch);
        if (!picture.isNull()) e.setPicture(picture);
        e.setVisible(shown == kShown);
        place(e, l, t, w, h);
    };
    const auto label = [this](ui::Label& e, double l, double t, double w, double h, Shown shown, const QString& caption,
                              rt::Long colour, const ui::Font* f = nullptr) {
        e.setContainer(&Pic1);
        e.setVisible(shown == kShown);
        e.setCaption(caption);
        transparentLabel(e, colour);
        if (f) e.setFont(*f);
        place(e, l, t, w, h);
    };
    const rt::Long yellow = ui::rgb(255, 255, 0);

    // Tiles, hand and claims.
    MJ_Image.forEach([&](ui::Image& e) { image(e, 136, 120, 41, 57, kStretch, kHidden); });
    // The claim buttons scale their pictures: the layout gives them their size.
    image(Operation[0], 312, 304, 65, 33, kStretch, kShown, design("chow"));
    for (int i = 0; i <= 5; ++i) image(Chi[i], i % 2 == 0 ? 504 : 528, 256 + 24 * (i / 2), 25, 25, kStretch, kHidden);
    for (int i = 0; i <= 4; ++i) image(Gang[i], 600, 328 - 24 * i, 33, 25, kStretch, kHidden);
    image(ZhiNan, 16, 112, 81, 79, kStretch, kHidden, resource(127));
    image(Host, 16, 192, 71, 25, kOwnSize, kHidden, design("host"));
    const ui::Font bold18 = fontOf("宋体", 18, true);
    label(Zhuang, 56, 192, 25, 25, kHidden, QStringLiteral("东"), yellow, &bold18);
    for (int i = 0; i <= 1; ++i) {
        image(Sai_Image[i], 48 + 48 * i, 272, 20, 20, kOwnSize, kHidden);
        image(imgsezi[i], 60 + 32 * i, 472, 24, 24, kOwnSize, kHidden);
    }
    // Only holds the dice pictures for the roll; never shown itself.
    image(SZ_Image[0], 16, 48, 30, 30, kStretch, kHidden);
    image(Time_Img, 205, 235, 81, 38, kStretch, kHidden, design("time"));
    const ui::Font plain18 = fontOf("宋体", 18, false);
    label(Number, 250, 240, 24, 24, kHidden, QStringLiteral("9"), ui::rgb(0, 255, 0), &plain18);
    Number.setAlignment(2);
    for (int i = 0; i <= 2; ++i) image(Speak[i], 344 + 88 * i, 40, 81, 81, kStretch, kHidden, design("claimbubble"));
    image(Words, 360, 56, 49, 49, kStretch, kShown);
    const double tsPlaces[3][3] = {{328, 352, 85}, {440, 352, 81}, {616, 376, 83}};
    for (int i = 0; i <= 2; ++i)
        image(tsSpeak[i], tsPlaces[i][0], tsPlaces[i][1], tsPlaces[i][2], 85, kStretch, kHidden);
    for (int i = 0; i <= 1; ++i)
        image(imgKoupai[i], 394 + 124 * i, 500, 87, 31, kOwnSize, kHidden, resource(i == 0 ? 411 : 413));

    // Players and table buttons.
    image(Tou[0], 5, 15, 70, 62, kStretch, kShown);
    const rt::Long panelText = static_cast<rt::Long>(0x00FFFF80);
    label(Nid[0], 160, 8, 161, 25, kShown, QString(), panelText);
    label(Cash[0], 160, 40, 161, 17, kShown, QString(), panelText);
    const ui::Font level = fontOf("宋体", 10.5, false);
    label(Level[0], 160, 56, 161, 17, kShown, QString(), panelText, &level);
    image(OK[0], 348, 162, 45, 61, kStretch, kHidden, design("ready"));
    image(AnNiu[0], 328, 296, 49, 25, kOwnSize, kShown);
    setHandPointer(AnNiu[0]);
    image(Tavik, 862, 108, 100, 105, kOwnSize, kShown, design("board"));
    const ui::Font board = fontOf("宋体", 14.25, true);
    label(Label3, 880, 216, 37, 19, kShown, QString(), ui::rgb(255, 255, 0), &board);
    Label3.setAlignment(2);
    image(QX_Image, 250, 158, 41, 57, kStretch, kHidden, resource(346)); // an upright tall face, 南
    image(Bank, 648, 552, 54, 29, kStretch, kShown, resource(PicId_BankNormal));
    Bank.setToolTipText(QStringLiteral("单击打开您的道具仓库"));
    setHandPointer(Bank);
    image(imgLocation, 584, 552, 394, 39, kOwnSize, kShown, design("location"));
    const ui::Font room = fontOf("宋体", 12, false);
    label(Location, 755, 675, 161, 25, kShown, QString(), ui::rgb(0, 255, 0), &room);
    image(imgword1, 630, 657, 57, 13, kOwnSize, kShown);
    image(imgword2, 628, 673, 57, 13, kOwnSize, kShown);
    setHandPointer(imgword1);
    setHandPointer(imgword2);
    image(imgBeishu, 48, 498, 80, 29, kOwnSize, kHidden, design("beishu"));
    label(lblDifen, 128, 498, 60, 28, kHidden, QStringLiteral("1"), yellow);
    image(Imgwealth, 48, 529, 80, 29, kOwnSize, kHidden, design("wealth"));
    label(lbwealth, 128, 530, 60, 28, kHidden, QStringLiteral("10"), yellow);
    const char* rules[] = {"骰子点数加倍", "最少金币定倍数", "个人金币数封顶"};
    const ui::Font rule = fontOf("楷体_GB2312", 14.25, true);
    for (int i = 0; i <= 2; ++i) {
        label(lbfont[i], 416, 152 + 32 * i, 179, 27, kHidden, QString::fromUtf8(rules[i]), yellow, &rule);
        lbfont[i].setToolTipText(QString::fromUtf8(rules[i]));
    }

    // Messages, chat and banners.
    for (int i = 0; i <= 1; ++i) {
        Sysmsg[i].setContainer(&Pic1);
        place(Sysmsg[i], 312, 696 + 16 * i, 281, 14);
    }
    Chat.setContainer(&Pic1);
    place(Chat, 320, 732, 240, 24);
    label(Lbchat, 594, 694, 25, 33, kShown, QString(), yellow);
    setHandPointer(Lbchat);
    image(Bird, 935, 680, 82, 80, kStretch, kShown, resource(123));
    WebBrowser1.setContainer(&Pic1);
    WebBrowser1.setVisible(false);
    place(WebBrowser1, Bird.Left() + 2, Bird.Top() + 2, 82, 80);
    WebBrowser2.setContainer(&Pic1);
    WebBrowser2.setVisible(false);
    place(WebBrowser2, 312, 200, 400, 300);
    image(ImgShuffle, 176, 528, 185, 35, kOwnSize, kHidden, design("shuffle"));
    label(LblShuffle, 168, 568, 185, 25, kHidden, QStringLiteral("正在进入游戏......."), ui::rgb(255, 255, 255));
    const ui::Font banner = fontOf("宋体", 15, true);
    label(LbProp, 360, 256, 300, 82, kHidden, QString(), yellow, &banner);
    image(ImgProp[0], 264, 480, 75, 35, kOwnSize, kHidden, design("treasure"));
}

void MainForm::designVideoPanes() {
    // The own camera lies over the own avatar; the layout places it and it starts hidden.
    ocumo1.attach(m_client.services());
    // The transport draws nothing and is never shown.
    P2PSocket1.attach(m_client.services());
    P2PSocket1.setVisible(false);
    ocumo1.setContainer(&Pic1);
    ocumo1.setVisible(false);
    place(ocumo1, 5, 15, 70, 62);
    const double frames[4][2] = {{0, 0}, {16, 0}, {344, 8}, {688, 8}};
    const double reopen[4][2] = {{0, 0}, {48, 112}, {408, 104}, {720, 112}};
    for (int k = 1; k <= 3; ++k) {
        ui::Image& frame = ImgKuang[k];
        frame.setContainer(&Pic1);
        frame.setStretch(true);
        frame.setPicture(design("video_frame"));
        place(frame, frames[k][0], frames[k][1], 126, 105);
        // The remote picture sits inside its frame.
        vshow1[k].attach(m_client.services());
        vshow1[k].setContainer(&Pic1);
        place(vshow1[k], frames[k][0] + 5, frames[k][1] + 5, 116, 95);
        ui::Image& show = ImgShow[k];
        show.setContainer(&Pic1);
        show.setStretch(true);
        show.setPicture(design("reopen"));
        show.setToolTipText(QStringLiteral("打开视频"));
        place(show, reopen[k][0], reopen[k][1], 16, 14);
    }
    // Button strips: the own pane's strip and the wooden strips of the others.
    for (int k = 0; k <= 3; ++k) {
        PicLocal[k].setContainer(&Pic1);
        PicLocal[k].setPicture(design(k == 0 ? "own_strip" : "pane_strip"));
        place(PicLocal[k], 0, 0, k == 0 ? 85 : 145, k == 0 ? 16 : 17);
    }
    const int ownIcons[4] = {PicId_AlbumNormal, 851, 852, 853};
    const int paneIcons[4] = {850, 851, 852, 858};
    const double ownLefts[4] = {10.0 / 3, 24, 136.0 / 3, 64};
    const char* tips[4] = {"屏蔽", "放大", "照相", "加为好友"};
    for (int i = 0; i <= 15; ++i) {
        const int k = i / 4, b = i % 4;
        ui::Image& e = ImCmd[i];
        e.setContainer(&PicLocal[k]);
        e.setPicture(resource(k == 0 ? ownIcons[b] : paneIcons[b]));
        place(e, k == 0 ? ownLefts[b] : 8 + 32 * b, 0, 16, 14);
        if (k > 0) e.setToolTipText(QString::fromUtf8(tips[b]));
    }
    setHandPointer(ImCmd[0]);
    // The pane buttons' tooltip box shows only while a tip is up. It is a hint only:
    // it lies over the next button of the strip, which must still light and click.
    Tiplbl.setContainer(&Pic1);
    Tiplbl.setVisible(false);
    Tiplbl.setMouseTransparent(true);
    place(Tiplbl, 376, 584, 54, 14);
}

} // namespace shell
