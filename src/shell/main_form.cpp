#include "shell/main_form.h"

#include "client/client.h"
#include "shell/pictures.h"

namespace shell {

namespace {

constexpr double kTwips = ui::kTwipsPerPixel;

void place(ui::Control& c, double left, double top, double width, double height) {
    c.Move(left, top, width, height);
}

// A title-band control: design places in pixels, the window's unit in twips.
void placeOnWindow(ui::Control& c, double left, double top, double width, double height) {
    c.Move(left * kTwips, top * kTwips, width * kTwips, height * kTwips);
}

ui::Picture design(const char* name) { return ui::Picture(designPicture(QString::fromLatin1(name))); }

ui::Picture resource(int id) { return pictureResource(id); }

// The one custom pointer of the windows: a pointing hand with its hot spot on the fingertip.
void handPointer(ui::Control& c) {
    c.setMouseIcon(design("hand_cursor"), QPoint(12, 4));
    c.setMousePointer(ui::kPointerCustom);
}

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
    : ui::Form(ui::Toolkit::from(client.services()), QStringLiteral("MainForm")),
      Pic1(*this, "Pic1"),
      Pic2(*this, "Pic2"),
      Skin(*this, "Skin"),
      ImgIcon(*this, "ImgIcon"),
      lcaption(*this, "lcaption"),
      LbMove(*this, "LbMove"),
      ImgClose(*this, "ImgClose", {0, 1, 2, 3}),
      ImgMin(*this, "ImgMin", {0, 1, 2, 3}),
      MJ_Image(*this, "MJ_Image"),
      Operation(*this, "Operation"),
      Chi(*this, "Chi", {0, 1, 2, 3, 4, 5}),
      Gang(*this, "Gang", {0, 1, 2, 3, 4}),
      ZhiNan(*this, "ZhiNan"),
      Host(*this, "Host"),
      Zhuang(*this, "Zhuang"),
      Sai_Image(*this, "Sai_Image", {0, 1}),
      SZ_Image(*this, "SZ_Image"),
      imgsezi(*this, "imgsezi", {0, 1}),
      Time_Img(*this, "Time_Img"),
      Number(*this, "Number"),
      Speak(*this, "Speak", {0, 1, 2}),
      Words(*this, "Words"),
      tsSpeak(*this, "tsSpeak", {0, 1, 2}),
      imgKoupai(*this, "imgKoupai", {0, 1}),
      Tou(*this, "Tou"),
      Nid(*this, "Nid"),
      Cash(*this, "Cash"),
      Level(*this, "Level"),
      OK(*this, "OK"),
      AnNiu(*this, "AnNiu"),
      Tavik(*this, "Tavik"),
      Label3(*this, "Label3"),
      QX_Image(*this, "QX_Image"),
      Bank(*this, "Bank"),
      imgLocation(*this, "imgLocation"),
      Location(*this, "Location"),
      imgword1(*this, "imgword1"),
      imgword2(*this, "imgword2"),
      imgBeishu(*this, "imgBeishu"),
      lblDifen(*this, "lblDifen"),
      Imgwealth(*this, "Imgwealth"),
      lbwealth(*this, "lbwealth"),
      lbfont(*this, "lbfont", {0, 1, 2}),
      Sysmsg(*this, "Sysmsg", {0, 1}),
      Chat(*this, "Chat"),
      Lbchat(*this, "Lbchat"),
      Bird(*this, "Bird"),
      WebBrowser1(*this, "WebBrowser1"),
      WebBrowser2(*this, "WebBrowser2"),
      ImgShuffle(*this, "ImgShuffle"),
      LblShuffle(*this, "LblShuffle"),
      LbProp(*this, "LbProp"),
      ImgProp(*this, "ImgProp"),
      ocumo1(*this, "ocumo1"),
      vshow1(*this, "vshow1", {1, 2, 3}),
      ImgKuang(*this, "ImgKuang", {1, 2, 3}),
      PicLocal(*this, "PicLocal", {0, 1, 2, 3}),
      ImCmd(*this, "ImCmd", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}),
      ImgShow(*this, "ImgShow", {1, 2, 3}),
      Tiplbl(*this, "Tiplbl"),
      TimerBong(*this, "TimerBong", 50),
      TimerKeepAlive(*this, "TimerKeepAlive", 5000),
      TimerChat(*this, "TimerChat", 800),
      TimerShuffle(*this, "TimerShuffle", 1000),
      TimerProp(*this, "TimerProp", 50),
      Timer_Zoom(*this, "Timer_Zoom", 100),
      Timer_Vshow1(*this, "Timer_Vshow1", 30),
      Timer_Vshow2(*this, "Timer_Vshow2"),
      Timer_Vshow3(*this, "Timer_Vshow3"),
      Winsock1(client.services().gameSocket),
      m_client(client) {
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
}

void MainForm::designTitleBand() {
    // The table surface fills the window inside the frame; start-up sets its place.
    place(Pic1, 120, 300, 15600 - 240, 11940 - 420);
    Pic1.setPicture(design("table"));
    // The small layout's background, painted onto Pic1 on small screens.
    Pic2.setContainer(&Pic1);
    Pic2.setVisible(false);
    place(Pic2, 0, 0, 800, 600);
    Pic2.setPicture(ui::Picture(designPicture("table").scaled(800, 600, Qt::IgnoreAspectRatio,
                                                                Qt::SmoothTransformation)));

    Skin.setVisible(false);
    Skin.setPicture(design("skin"));
    placeOnWindow(Skin, 166, 52, 46, 220);
    ImgIcon.setStretch(true);
    placeOnWindow(ImgIcon, 270, 116, 25, 17);
    placeOnWindow(lcaption, 270, 92, 75, 14);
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
            e.setPicture(design((QString::fromLatin1(b.kind) + '_' + states[i == 0 ? 0 : i - 1]).toLatin1().constData()));
            placeOnWindow(e, 238 + 18 * i, b.top, 16, 16);
            e.setVisible(i == 0);
        }
        b.array[0].setToolTipText(QString::fromUtf8(b.tip));
        handPointer(b.array[0]);
    }
}

void MainForm::designTable() {
    // Every control below lies on the table surface, in its pixels.
    const auto onTable = [this](ui::Control& c) { c.setContainer(&Pic1); };
    const auto hidden = [](ui::Control& c) { c.setVisible(false); };

    // Tiles, hand and claims.
    MJ_Image.forEach([&](ui::Image& e) {
        onTable(e);
        e.setStretch(true);
        hidden(e);
        place(e, 136, 120, 41, 57);
    });
    onTable(Operation[0]);
    Operation[0].setPicture(design("chow"));
    place(Operation[0], 312, 304, 65, 33);
    for (int i = 0; i <= 5; ++i) {
        ui::Image& e = Chi[i];
        onTable(e);
        e.setStretch(true);
        hidden(e);
        place(e, i % 2 == 0 ? 504 : 528, 256 + 24 * (i / 2), 25, 25);
    }
    for (int i = 0; i <= 4; ++i) {
        ui::Image& e = Gang[i];
        onTable(e);
        e.setStretch(true);
        hidden(e);
        place(e, 600, 328 - 24 * i, 33, 25);
    }
    onTable(ZhiNan);
    ZhiNan.setStretch(true);
    ZhiNan.setPicture(resource(127));
    hidden(ZhiNan);
    place(ZhiNan, 16, 112, 81, 79);
    onTable(Host);
    Host.setPicture(design("host"));
    hidden(Host);
    place(Host, 16, 192, 71, 25);
    onTable(Zhuang);
    hidden(Zhuang);
    place(Zhuang, 56, 192, 25, 25);
    Zhuang.setCaption(QStringLiteral("东"));
    Zhuang.setFont(fontOf("宋体", 18, true));
    Zhuang.setBackStyle(0);
    for (int i = 0; i <= 1; ++i) {
        onTable(Sai_Image[i]);
        hidden(Sai_Image[i]);
        Sai_Image[i].setStretch(true);
        place(Sai_Image[i], 48 + 48 * i, 272, 20, 20);
        onTable(imgsezi[i]);
        hidden(imgsezi[i]);
        place(imgsezi[i], 60 + 32 * i, 472, 24, 24);
    }
    onTable(SZ_Image[0]);
    SZ_Image[0].setStretch(true);
    place(SZ_Image[0], 16, 48, 30, 30);
    onTable(Time_Img);
    Time_Img.setStretch(true);
    Time_Img.setPicture(design("time"));
    hidden(Time_Img);
    place(Time_Img, 205, 235, 81, 38);
    onTable(Number);
    hidden(Number);
    place(Number, 250, 240, 24, 24);
    Number.setCaption(QStringLiteral("9"));
    Number.setForeColor(ui::rgb(0, 255, 0));
    Number.setAlignment(2);
    Number.setBackStyle(0);
    Number.setFont(fontOf("宋体", 18, false));
    for (int i = 0; i <= 2; ++i) {
        onTable(Speak[i]);
        Speak[i].setStretch(true);
        hidden(Speak[i]);
        place(Speak[i], 344 + 88 * i, 40, 81, 81);
    }
    onTable(Words);
    Words.setStretch(true);
    place(Words, 360, 56, 49, 49);
    const double tsPlaces[3][3] = {{328, 352, 85}, {440, 352, 81}, {616, 376, 83}};
    for (int i = 0; i <= 2; ++i) {
        onTable(tsSpeak[i]);
        tsSpeak[i].setStretch(true);
        hidden(tsSpeak[i]);
        place(tsSpeak[i], tsPlaces[i][0], tsPlaces[i][1], tsPlaces[i][2], 85);
    }
    for (int i = 0; i <= 1; ++i) {
        onTable(imgKoupai[i]);
        imgKoupai[i].setPicture(resource(i == 0 ? 411 : 413));
        hidden(imgKoupai[i]);
        place(imgKoupai[i], 394 + 124 * i, 500, 87, 31);
    }

    // Players and table buttons.
    onTable(Tou[0]);
    Tou[0].setStretch(true);
    place(Tou[0], 5, 15, 70, 62);
    const rt::Long panelText = static_cast<rt::Long>(0x00FFFF80);
    struct PanelLabel {
        ui::ControlArray<ui::Label>& array;
        double top, height;
    };
    for (const PanelLabel& l : {PanelLabel{Nid, 8, 25}, PanelLabel{Cash, 40, 17}, PanelLabel{Level, 56, 17}}) {
        onTable(l.array[0]);
        transparentLabel(l.array[0], panelText);
        place(l.array[0], 160, l.top, 161, l.height);
    }
    Level[0].setFont(fontOf("宋体", 10.5, false));
    onTable(OK[0]);
    OK[0].setStretch(true);
    OK[0].setPicture(design("ready"));
    hidden(OK[0]);
    place(OK[0], 348, 162, 45, 61);
    onTable(AnNiu[0]);
    place(AnNiu[0], 328, 296, 49, 25);
    handPointer(AnNiu[0]);
    onTable(Tavik);
    Tavik.setPicture(design("board"));
    place(Tavik, 862, 108, 100, 105);
    onTable(Label3);
    transparentLabel(Label3, ui::rgb(255, 255, 0));
    Label3.setAlignment(2);
    Label3.setFont(fontOf("宋体", 14.25, true));
    place(Label3, 880, 216, 37, 19);
    onTable(QX_Image);
    QX_Image.setStretch(true);
    QX_Image.setPicture(resource(346)); // an upright tall face, 南
    hidden(QX_Image);
    place(QX_Image, 250, 158, 41, 57);
    onTable(Bank);
    Bank.setStretch(true);
    Bank.setPicture(resource(PicId_BankNormal));
    Bank.setToolTipText(QStringLiteral("单击打开您的道具仓库"));
    handPointer(Bank);
    place(Bank, 648, 552, 54, 29);
    onTable(imgLocation);
    imgLocation.setPicture(design("location"));
    place(imgLocation, 584, 552, 394, 39);
    onTable(Location);
    transparentLabel(Location, ui::rgb(0, 255, 0));
    Location.setFont(fontOf("宋体", 12, false));
    place(Location, 755, 675, 161, 25);
    onTable(imgword1);
    handPointer(imgword1);
    place(imgword1, 630, 657, 57, 13);
    onTable(imgword2);
    handPointer(imgword2);
    place(imgword2, 628, 673, 57, 13);
    onTable(imgBeishu);
    imgBeishu.setPicture(design("beishu"));
    hidden(imgBeishu);
    place(imgBeishu, 48, 498, 80, 29);
    onTable(lblDifen);
    hidden(lblDifen);
    lblDifen.setCaption(QStringLiteral("1"));
    transparentLabel(lblDifen, ui::rgb(255, 255, 0));
    place(lblDifen, 128, 498, 60, 28);
    onTable(Imgwealth);
    Imgwealth.setPicture(design("wealth"));
    hidden(Imgwealth);
    place(Imgwealth, 48, 529, 80, 29);
    onTable(lbwealth);
    hidden(lbwealth);
    lbwealth.setCaption(QStringLiteral("10"));
    transparentLabel(lbwealth, ui::rgb(255, 255, 0));
    place(lbwealth, 128, 530, 60, 28);
    const char* rules[] = {"骰子点数加倍", "最少金币定倍数", "个人金币数封顶"};
    for (int i = 0; i <= 2; ++i) {
        ui::Label& l = lbfont[i];
        onTable(l);
        hidden(l);
        l.setCaption(QString::fromUtf8(rules[i]));
        l.setToolTipText(QString::fromUtf8(rules[i]));
        l.setFont(fontOf("楷体_GB2312", 14.25, true));
        transparentLabel(l, ui::rgb(255, 255, 0));
        place(l, 416, 152 + 32 * i, 179, 27);
    }

    // Messages, chat and banners.
    for (int i = 0; i <= 1; ++i) {
        onTable(Sysmsg[i]);
        place(Sysmsg[i], 312, 696 + 16 * i, 281, 14);
    }
    onTable(Chat);
    place(Chat, 320, 732, 240, 24);
    onTable(Lbchat);
    Lbchat.setBackStyle(0);
    handPointer(Lbchat);
    place(Lbchat, 594, 694, 25, 33);
    onTable(Bird);
    Bird.setStretch(true);
    Bird.setPicture(resource(123));
    place(Bird, 935, 680, 82, 80);
    onTable(WebBrowser1);
    hidden(WebBrowser1);
    place(WebBrowser1, Bird.Left() + 2, Bird.Top() + 2, 82, 80);
    onTable(WebBrowser2);
    hidden(WebBrowser2);
    place(WebBrowser2, 312, 200, 400, 300);
    onTable(ImgShuffle);
    ImgShuffle.setPicture(design("shuffle"));
    hidden(ImgShuffle);
    place(ImgShuffle, 176, 528, 185, 35);
    onTable(LblShuffle);
    hidden(LblShuffle);
    LblShuffle.setCaption(QStringLiteral("正在进入游戏......."));
    transparentLabel(LblShuffle, ui::rgb(255, 255, 255));
    place(LblShuffle, 168, 568, 185, 25);
    onTable(LbProp);
    hidden(LbProp);
    LbProp.setFont(fontOf("宋体", 15, true));
    transparentLabel(LbProp, ui::rgb(255, 255, 0));
    place(LbProp, 360, 256, 300, 82);
    onTable(ImgProp[0]);
    ImgProp[0].setPicture(design("treasure"));
    hidden(ImgProp[0]);
    place(ImgProp[0], 264, 480, 75, 35);
}

void MainForm::designVideoPanes() {
    // The own camera lies over the own avatar; the layout places it and it starts hidden.
    ocumo1.setContainer(&Pic1);
    ocumo1.setVisible(false);
    ocumo1.setBackColor(0);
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
        vshow1[k].setContainer(&Pic1);
        vshow1[k].setBackColor(0); // an empty pane is black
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
    handPointer(ImCmd[0]);
    Tiplbl.setContainer(&Pic1);
    place(Tiplbl, 376, 584, 54, 14);
}

} // namespace shell
