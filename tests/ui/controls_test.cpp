// The headless model: forms, controls, arrays, z-order, lists, text boxes and
// the drawing surface.
#include "support/fakes.h"
#include "ui/ui.h"

#include <QBuffer>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <vector>

namespace {

ui::Picture solidPicture(int w, int h, QColor colour, int id = 0) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(colour);
    return ui::Picture(img, id);
}

int errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const rt::RuntimeError& e) { return e.number(); }
    return 0;
}

// A small window shaped like the client's: controls on the form in twips, a
// table surface in pixels holding images and a list.
class SampleForm : public ui::Form {
public:
    explicit SampleForm(const ui::Toolkit& tk) : ui::Form(tk, "SampleForm") {
        Move(0, 0, 15360, 11520);
        Pic1.Move(0, 0, 15360, 11520);
        Tile[0].setContainer(&Pic1);
        Tile[0].setStretch(true);
        Tile[0].Move(136, 120, 41, 57);
        Tile[0].setVisible(false);
        Sysmsg[0].setContainer(&Pic1);
    }
    void Form_Load() override { ++loads; }
    void Form_Unload(int& cancel) override {
        ++unloads;
        cancel = cancelUnload ? 1 : 0;
    }
    void Form_Resize() override { ++resizes; }

    ui::PictureBox Pic1{*this, "Pic1"};
    ui::Image Skin{*this, "Skin"};
    ui::ControlArray<ui::Image> Tile{*this, "Tile"};
    ui::ControlArray<ui::ListBox> Sysmsg{*this, "Sysmsg", {0, 1}};
    ui::Label Caption{*this, "lcaption"};
    ui::Timer Ticker{*this, "Ticker", 50};
    int loads = 0, unloads = 0, resizes = 0;
    bool cancelUnload = false;
};

class ToolkitTest : public ::testing::Test {
protected:
    fakes::FakePlatform platform;
    ui::Toolkit tk = ui::Toolkit::from(platform.services());
    SampleForm form{tk};
};

TEST_F(ToolkitTest, PropertiesReadBackExactlyAsWritten) {
    // Scaled layout values must not be rounded by the model.
    const std::vector<double> values = {279.6875, 360.15625, 39.0625, 55.46875, 541.75, 12.15625, -3.5, 0.0};
    for (double v : values) {
        form.Tile[0].Move(v, v + 0.25, 41 * 0.78125, 57 * 0.78125);
        EXPECT_EQ(form.Tile[0].Left(), v);
        EXPECT_EQ(form.Tile[0].Top(), v + 0.25);
        EXPECT_EQ(form.Tile[0].Width(), 32.03125);
        EXPECT_EQ(form.Tile[0].Height(), 44.53125);
        form.Caption.setLeft(v * 15);
        EXPECT_EQ(form.Caption.Left(), v * 15);
    }
    form.Caption.setFontSize(10.5);
    form.Caption.setFontBold(true);
    form.Caption.setForeColor(ui::rgb(255, 255, 255));
    EXPECT_EQ(form.Caption.FontSize(), 10.5);
    EXPECT_TRUE(form.Caption.FontBold());
    EXPECT_EQ(form.Caption.ForeColor(), 0x00FFFFFF);
    EXPECT_EQ(errorOf([&] { form.Caption.setWidth(-1); }), ui::kInvalidPropertyValue);
}

TEST_F(ToolkitTest, PixelRectRoundsOnlyForPainting) {
    form.Caption.Move(300, 25, 1125, 210); // twips on the form
    EXPECT_EQ(form.Caption.pixelRect(), QRect(20, 2, 75, 14));
    form.Tile[0].Move(279.6875, 360.15625, 39.0625, 55.46875); // pixels in the table surface
    EXPECT_EQ(form.Tile[0].pixelRect(), QRect(280, 360, 39, 55));
    EXPECT_EQ(form.Pic1.ScaleWidth(), 1024);
    EXPECT_EQ(form.ScaleHeight(), 11520);
}

TEST_F(ToolkitTest, ZOrderPerContainerWithWindowedControlsAbove) {
    form.Tile.Load(1);
    form.Tile.Load(2);
    auto order = [&] {
        std::vector<QString> names;
        for (ui::Control* c : form.children(&form.Pic1)) names.push_back(c->Name() + QString::number(c->Index()));
        return names;
    };
    // Loaded elements start in front; the list box stays above every image.
    EXPECT_EQ(order(), (std::vector<QString>{"Tile0", "Tile1", "Tile2", "Sysmsg0"}));
    form.Tile[0].ZOrder(0);
    EXPECT_EQ(order(), (std::vector<QString>{"Tile1", "Tile2", "Tile0", "Sysmsg0"}));
    form.Tile[2].ZOrder(1);
    EXPECT_EQ(order(), (std::vector<QString>{"Tile2", "Tile1", "Tile0", "Sysmsg0"}));
    EXPECT_EQ(errorOf([&] { form.Tile[0].ZOrder(2); }), rt::kInvalidCall);
    // An element that leaves from the middle leaves the others as they stood.
    form.Tile.Unload(1);
    EXPECT_EQ(order(), (std::vector<QString>{"Tile2", "Tile0", "Sysmsg0"}));
    form.Tile.Load(1);
    EXPECT_EQ(order(), (std::vector<QString>{"Tile2", "Tile0", "Tile1", "Sysmsg0"}));
    // Controls on the form itself are a separate stack, pictures and labels under the rest.
    std::vector<QString> onForm;
    for (ui::Control* c : form.children(nullptr)) onForm.push_back(c->Name());
    EXPECT_EQ(onForm, (std::vector<QString>{"Skin", "lcaption", "Pic1", "Sysmsg"}));
}

TEST_F(ToolkitTest, LoadedArrayElementsAreHiddenCopiesOfTheFirst) {
    auto& first = form.Tile[0];
    first.setPicture(solidPicture(41, 57, Qt::red, 4101));
    first.setVisible(true);
    first.setFontName("楷体_GB2312");
    first.setBackColor(ui::rgb(1, 2, 3));
    first.setMousePointer(ui::kPointerCustom);
    first.setMouseIcon(solidPicture(32, 32, Qt::black), QPoint(12, 4));
    first.setToolTipText("关闭");

    auto& copy = form.Tile.Load(7);
    EXPECT_EQ(copy.Index(), 7);
    EXPECT_FALSE(copy.Visible());
    EXPECT_EQ(copy.picture().resourceId(), 4101);
    EXPECT_TRUE(copy.Stretch());
    EXPECT_EQ(copy.Left(), 136);
    EXPECT_EQ(copy.Top(), 120);
    EXPECT_EQ(copy.Width(), 41);
    EXPECT_EQ(copy.Height(), 57);
    EXPECT_EQ(copy.FontName(), "楷体_GB2312");
    EXPECT_EQ(copy.BackColor(), ui::rgb(1, 2, 3));
    EXPECT_EQ(copy.MousePointer(), ui::kPointerCustom);
    EXPECT_EQ(copy.mouseIconHotSpot(), QPoint(12, 4));
    EXPECT_EQ(copy.Container(), &form.Pic1);
    EXPECT_EQ(copy.ToolTipText(), "关闭");
    EXPECT_EQ(form.Tile.Count(), 2);
    EXPECT_EQ(form.Tile.UBound(), 7);

    EXPECT_EQ(errorOf([&] { form.Tile.Load(7); }), ui::kObjectAlreadyLoaded);
    EXPECT_EQ(errorOf([&] { form.Tile[3]; }), ui::kControlArrayElementMissing);
    EXPECT_EQ(errorOf([&] { form.Tile.Unload(0); }), ui::kCannotUnloadDesignControl);
    form.Tile.Unload(7);
    EXPECT_FALSE(form.Tile.exists(7));
    EXPECT_EQ(errorOf([&] { form.Tile.Unload(7); }), ui::kControlArrayElementMissing);
    EXPECT_EQ(form.children(&form.Pic1).size(), 2u);
}

struct AutosizeCase {
    const char* name;
    bool inPictureBox;
    bool stretch;
    double expectedWidth, expectedHeight;
};

void PrintTo(const AutosizeCase& c, std::ostream* os) { *os << c.name; }

class ImageAutosize : public ToolkitTest, public ::testing::WithParamInterface<AutosizeCase> {};

TEST_P(ImageAutosize, TakesThePictureSizeUnlessStretching) {
    const auto& p = GetParam();
    ui::Image& img = form.Skin;
    if (p.inPictureBox) img.setContainer(&form.Pic1);
    img.Move(10, 10, 99, 77);
    img.setStretch(p.stretch);
    img.setPicture(solidPicture(16, 20, Qt::blue));
    EXPECT_EQ(img.Width(), p.expectedWidth);
    EXPECT_EQ(img.Height(), p.expectedHeight);
    EXPECT_EQ(img.Left(), 10);
}

INSTANTIATE_TEST_SUITE_P(Images, ImageAutosize,
                         ::testing::Values(AutosizeCase{"OnFormInTwips", false, false, 240, 300},
                                           AutosizeCase{"InTableInPixels", true, false, 16, 20},
                                           AutosizeCase{"StretchKeepsSize", false, true, 99, 77},
                                           AutosizeCase{"StretchInTable", true, true, 99, 77}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolkitTest, ImageThatStopsStretchingTakesItsPictureSize) {
    form.Tile[0].setPicture(solidPicture(30, 30, Qt::green));
    EXPECT_EQ(form.Tile[0].Width(), 41);
    form.Tile[0].setStretch(false);
    EXPECT_EQ(form.Tile[0].Width(), 30);
    EXPECT_EQ(form.Tile[0].Height(), 30);
}

TEST_F(ToolkitTest, EventsReachTheArrayHandlerWithTheIndex) {
    form.Tile.Load(5);
    std::vector<std::tuple<int, int, int, double, double>> downs;
    form.Tile.MouseDown = [&](int i, int b, int s, double x, double y) { downs.emplace_back(i, b, s, x, y); };
    std::vector<int> clicks;
    form.Tile.Click = [&](int i) { clicks.push_back(i); };
    form.Tile[5].fireMouseDown(ui::kRightButton, ui::kShiftMask | ui::kCtrlMask, 3.5, 4);
    form.Tile[5].fireClick();
    form.Tile[0].fireClick();
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0], std::make_tuple(5, 2, 3, 3.5, 4.0));
    EXPECT_EQ(clicks, (std::vector<int>{5, 0}));

    // A single control's own handler; key handlers may change or swallow the key.
    form.Caption.KeyDown = [](int& code, int) { code = code == 27 ? 0 : code; };
    form.Caption.KeyPress = [](int& ascii) {
        if (ascii == 13) ascii = 0;
    };
    EXPECT_EQ(form.Caption.fireKeyDown(27, 0), 0);
    EXPECT_EQ(form.Caption.fireKeyDown(112, 0), 112);
    EXPECT_EQ(form.Caption.fireKeyPress(13), 0);
    EXPECT_EQ(form.Caption.fireKeyPress('a'), 'a');
}

TEST_F(ToolkitTest, ListBoxOperations) {
    ui::ListBox& list = form.Sysmsg[0];
    int clicks = 0;
    form.Sysmsg.Click = [&](int i) {
        EXPECT_EQ(i, 0);
        ++clicks;
    };
    list.AddItem("一");
    list.AddItem("三");
    list.AddItem("二", 1);
    EXPECT_EQ(list.ListCount(), 3);
    EXPECT_EQ(list.NewIndex(), 1);
    EXPECT_EQ(list.items(), (QStringList{"一", "二", "三"}));
    EXPECT_EQ(list.List(3), "");
    EXPECT_EQ(errorOf([&] { list.List(-2); }), ui::kInvalidPropertyArrayIndex);

    list.setListIndex(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list.Text(), "三");
    list.AddItem("零", 0); // the selected line stays selected
    EXPECT_EQ(list.ListIndex(), 3);
    list.RemoveItem(3);
    EXPECT_EQ(list.ListIndex(), -1);

    list.setTopIndex(2);
    EXPECT_EQ(list.TopIndex(), 2);
    list.RemoveItem(2);
    EXPECT_EQ(list.TopIndex(), 1); // kept on an existing line
    EXPECT_EQ(errorOf([&] { list.setTopIndex(5); }), ui::kInvalidPropertyValue);
    EXPECT_EQ(errorOf([&] { list.setListIndex(3); }), ui::kInvalidPropertyValue);
    EXPECT_EQ(errorOf([&] { list.RemoveItem(2); }), rt::kInvalidCall);
    EXPECT_EQ(errorOf([&] { list.AddItem("x", 4); }), rt::kInvalidCall);

    list.setList(1, "壹");
    EXPECT_EQ(list.List(1), "壹");
    list.Clear();
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(list.TopIndex(), 0);
    list.setTopIndex(0); // allowed on an empty list
}

TEST(TextBoxModel, TypingRespectsMaxLengthAndLockedButCodeDoesNot) {
    ui::Form form(ui::Toolkit{});
    ui::TextBox chat(form, "Chat");
    int changes = 0;
    chat.Change = [&] { ++changes; };
    chat.setMaxLength(5);
    chat.setText("这是一段很长的聊天文字"); // code may write past MaxLength
    EXPECT_EQ(chat.Text(), "这是一段很长的聊天文字");
    EXPECT_EQ(changes, 1);
    chat.setText("ab");
    chat.setSelStart(99);
    EXPECT_EQ(chat.SelStart(), 2);
    EXPECT_TRUE(chat.userType("你好世界"));
    EXPECT_EQ(chat.Text(), "ab你好世");
    EXPECT_FALSE(chat.userType("x"));
    chat.setSelStart(1);
    chat.setSelLength(10);
    EXPECT_EQ(chat.SelLength(), 4);
    EXPECT_EQ(chat.SelText(), "b你好世");
    EXPECT_TRUE(chat.userType("Z"));
    EXPECT_EQ(chat.Text(), "aZ");
    chat.setLocked(true);
    EXPECT_FALSE(chat.userType("q"));
    EXPECT_EQ(chat.Text(), "aZ");
    EXPECT_EQ(changes, 4);
    chat.setText("aZ"); // same text: no Change
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(errorOf([&] { chat.setSelStart(-1); }), ui::kInvalidPropertyValue);
}

TEST(OptionButtons, OneSelectedPerContainer) {
    ui::Form form(ui::Toolkit{});
    ui::Frame frame1(form, "Frame1");
    ui::ControlArray<ui::OptionButton> option1(form, "Option1", {1, 2, 3});
    ui::OptionButton outside(form, "Other");
    for (int i = 1; i <= 3; ++i) option1[i].setContainer(&frame1);
    std::vector<int> clicks;
    option1.Click = [&](int i) { clicks.push_back(i); };
    outside.setValue(true);
    option1[3].setValue(true);
    option1[1].setValue(true);
    EXPECT_TRUE(option1[1].Value());
    EXPECT_FALSE(option1[3].Value());
    EXPECT_TRUE(outside.Value()); // another container
    EXPECT_EQ(clicks, (std::vector<int>{3, 1}));
}

TEST_F(ToolkitTest, FormLifeCycle) {
    EXPECT_FALSE(form.isLoaded());
    form.Show();
    EXPECT_EQ(form.loads, 1);
    EXPECT_TRUE(form.Visible());
    form.setWindowState(1);
    EXPECT_EQ(form.resizes, 1);
    form.setWidth(15000);
    EXPECT_EQ(form.resizes, 2);

    form.Ticker.setEnabled(true);
    EXPECT_TRUE(form.Ticker.isRunning());
    form.cancelUnload = true;
    form.Unload();
    EXPECT_TRUE(form.isLoaded());
    EXPECT_TRUE(form.Visible());
    form.cancelUnload = false;
    form.Unload();
    EXPECT_FALSE(form.isLoaded());
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(form.Ticker.isRunning());
    EXPECT_TRUE(form.wasUnloaded());
    EXPECT_EQ(form.unloads, 2);
}

TEST_F(ToolkitTest, ModalShowReturnsAfterTheAnswerHidesTheForm) {
    bool visibleInside = false;
    platform.modalLoop.answer = [&](ui::Form& f) {
        visibleInside = f.Visible();
        f.Hide();
    };
    form.Show(1);
    EXPECT_TRUE(visibleInside);
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(platform.modalLoop.shown, QStringList{"SampleForm"});
    EXPECT_EQ(platform.modalLoop.ended, 1);
    EXPECT_FALSE(form.isModal());
    EXPECT_EQ(errorOf([&] { form.Show(2); }), rt::kInvalidCall);
}

TEST(FormSlotTest, GivesAFreshLoadedFormAfterUnload) {
    int made = 0;
    ui::FormSlot<SampleForm> slot([&] {
        ++made;
        return std::make_unique<SampleForm>(ui::Toolkit{});
    });
    EXPECT_FALSE(slot.isLoaded());
    slot->Caption.setCaption("first");
    EXPECT_EQ(slot.get().loads, 1);
    EXPECT_FALSE(slot->Visible()); // loaded hidden
    slot->Unload();
    EXPECT_FALSE(slot.isLoaded());
    EXPECT_EQ(slot->Caption.Caption(), ""); // design values again
    EXPECT_EQ(made, 2);
}

TEST_F(ToolkitTest, WindowEffectsAreKept) {
    ui::MakeDialogTranslucent(form);
    EXPECT_EQ(form.alpha(), ui::kDialogAlpha);
    for (int outside : {256, -2}) EXPECT_FALSE(ui::SetWindowAlpha(form, outside));
    form.setAlpha(300); // ignored
    EXPECT_EQ(form.alpha(), 200);
    EXPECT_TRUE(ui::SetWindowAlpha(form, 0));
    EXPECT_EQ(form.alpha(), 0);
    ui::SetTopMost(form, -1);
    EXPECT_TRUE(form.topMost());
    EXPECT_EQ(form.zOrderRequest(), 0);
    ui::SetTopMost(form, 1);
    EXPECT_FALSE(form.topMost());
    form.setTopMost(true);
    EXPECT_TRUE(form.topMost());
    form.startSystemMove();
    EXPECT_EQ(form.systemMoves(), 1);

    // A bubble picture on a magenta key: only the bubble stays in the shape.
    QImage bubble(6, 4, QImage::Format_RGB32);
    bubble.fill(QColor(255, 0, 255));
    for (int x = 1; x < 4; ++x) bubble.setPixelColor(x, 1, Qt::white);
    const QRegion shape = ui::colourKeyRegion(bubble, ui::rgb(255, 0, 255));
    form.setRegion(shape);
    EXPECT_EQ(form.region(), QRegion(1, 1, 3, 1));
}

TEST_F(ToolkitTest, FocusMovesWithLostAndGotFocusEvents) {
    struct FocusForm : SampleForm {
        using SampleForm::SampleForm;
        ui::TextBox Chat{*this, "Chat"};
        ui::ListBox Names{*this, "Names"};
    } form{tk};
    std::vector<QString> log;
    form.Chat.GotFocus = [&] { log.push_back("Chat_GotFocus"); };
    form.Chat.LostFocus = [&] { log.push_back("Chat_LostFocus"); };
    form.Names.GotFocus = [&] { log.push_back("Names_GotFocus"); };
    form.Names.LostFocus = [&] { log.push_back("Names_LostFocus"); };

    // Not while the form is hidden, and never on a label or image.
    EXPECT_EQ(errorOf([&] { form.Chat.SetFocus(); }), rt::kInvalidCall);
    EXPECT_EQ(errorOf([&] { form.SetFocus(); }), rt::kInvalidCall);
    form.Show();
    EXPECT_EQ(errorOf([&] { form.Caption.SetFocus(); }), rt::kInvalidCall);
    EXPECT_EQ(errorOf([&] { form.Skin.SetFocus(); }), rt::kInvalidCall);
    EXPECT_EQ(form.ActiveControl(), nullptr);

    form.Chat.SetFocus();
    form.Chat.SetFocus(); // has it already: no events
    form.Names.SetFocus();
    EXPECT_EQ(log, (std::vector<QString>{"Chat_GotFocus", "Chat_LostFocus", "Names_GotFocus"}));
    EXPECT_EQ(form.ActiveControl(), &form.Names);
    EXPECT_TRUE(form.Names.hasFocus());
    EXPECT_FALSE(form.Chat.hasFocus());

    // Hidden or disabled controls, or ones inside a hidden container, cannot take it.
    form.Chat.setEnabled(false);
    EXPECT_EQ(errorOf([&] { form.Chat.SetFocus(); }), rt::kInvalidCall);
    form.Chat.setEnabled(true);
    form.Chat.setContainer(&form.Pic1);
    form.Pic1.setVisible(false);
    EXPECT_FALSE(form.Chat.canTakeFocus());
    form.Pic1.setVisible(true);

    // A LostFocus handler that moves the focus on wins; the user's focus raises the same events.
    form.Names.LostFocus = [&] {
        log.push_back("Names_LostFocus");
        form.Pic1.SetFocus();
    };
    form.Pic1.GotFocus = [&] { log.push_back("Pic1_GotFocus"); };
    log.clear();
    form.userFocused(form.Chat);
    EXPECT_EQ(form.ActiveControl(), &form.Pic1);
    EXPECT_EQ(log, (std::vector<QString>{"Names_LostFocus", "Pic1_GotFocus"}));

    form.SetFocus();
    EXPECT_EQ(form.focusRequests(), 1);
    // An unloaded active element leaves no dangling active control.
    form.Sysmsg.Load(2).setVisible(true);
    form.Sysmsg[2].SetFocus();
    form.Sysmsg.Unload(2);
    EXPECT_EQ(form.ActiveControl(), nullptr);
}

TEST_F(ToolkitTest, AutoSizedLabelTakesItsCaptionsSizeAsTextWidthMeasuresIt) {
    ui::Label& label = form.Caption; // on the form: twips
    label.Move(300, 600, 99, 99);
    label.setCaption(QStringLiteral("东风 and 发财"));
    EXPECT_EQ(label.Width(), 99); // not yet autosized
    label.setAutoSize(true);
    EXPECT_EQ(label.Left(), 300);
    EXPECT_EQ(label.Top(), 600);
    form.setFont(label.font());
    EXPECT_DOUBLE_EQ(label.Width(), form.TextWidth(label.Caption()));
    EXPECT_DOUBLE_EQ(label.Height(), form.TextHeight(label.Caption()));
    const double oneLine = label.Height();

    // Caption and font changes resize it; a label on the table surface measures in pixels.
    label.setCaption(QStringLiteral("东风\n发"));
    EXPECT_DOUBLE_EQ(label.Height(), 2 * oneLine);
    label.setFontSize(18);
    form.setFont(label.font());
    EXPECT_DOUBLE_EQ(label.Width(), form.TextWidth(label.Caption()));
    label.setContainer(&form.Pic1);
    label.setCaption(QStringLiteral("庄"));
    form.Pic1.setFont(label.font());
    EXPECT_DOUBLE_EQ(label.Width(), form.Pic1.TextWidth(QStringLiteral("庄")));
    EXPECT_GT(label.Width(), 10);
    EXPECT_LT(label.Width(), 40);
}

TEST_F(ToolkitTest, DrawingSurfaceKeepsWhatIsDrawn) {
    ui::PictureBox& pic = form.Pic1;
    pic.setBackColor(ui::rgb(0, 128, 0));
    pic.Cls();
    EXPECT_EQ(pic.surfaceImage().size(), QSize(1024, 768));
    EXPECT_EQ(pic.Point(5, 5), ui::rgb(0, 128, 0));
    pic.Line(10, 10, 19, 14, ui::rgb(255, 0, 0), ui::DrawingSurface::kFilledBox);
    EXPECT_EQ(pic.Point(10, 10), ui::rgb(255, 0, 0));
    EXPECT_EQ(pic.Point(19, 14), ui::rgb(255, 0, 0));
    EXPECT_EQ(pic.Point(20, 15), ui::rgb(0, 128, 0));
    pic.PSet(1, 1, ui::rgb(0, 0, 255));
    EXPECT_EQ(pic.Point(1, 1), ui::rgb(0, 0, 255));
    EXPECT_EQ(pic.Point(-1, 0), -1);
    EXPECT_EQ(pic.Point(5000, 0), -1);

    // A region of a picture, scaled into a wider rectangle.
    QImage src(4, 2, QImage::Format_ARGB32);
    src.fill(Qt::white);
    src.setPixelColor(2, 0, Qt::black);
    src.setPixelColor(3, 0, Qt::black);
    pic.PaintPicture(ui::Picture(src), 100, 100, 40, 10, 2, 0, 2, 1);
    EXPECT_EQ(pic.Point(100, 100), 0);
    EXPECT_EQ(pic.Point(139, 109), 0);
    EXPECT_EQ(pic.Point(140, 100), ui::rgb(0, 128, 0));
    EXPECT_EQ(errorOf([&] { pic.PaintPicture(ui::Picture(), 0, 0); }), ui::kInvalidPicture);

    // The form draws in twips: 15 to a pixel.
    form.setBackColor(ui::rgb(10, 20, 30));
    form.Line(150, 150, 300, 300, ui::rgb(255, 255, 0), ui::DrawingSurface::kFilledBox);
    EXPECT_EQ(form.Point(150, 150), ui::rgb(255, 255, 0));
    EXPECT_EQ(form.Point(140, 140), ui::rgb(10, 20, 30));

    pic.Cls();
    EXPECT_EQ(pic.Point(10, 10), ui::rgb(0, 128, 0));
    EXPECT_EQ(pic.CurrentX, 0);
}

TEST_F(ToolkitTest, SurfaceIsMadeAtTheFirstDrawingFromThePictureOfThatMoment) {
    ui::PictureBox& pic = form.Pic1;
    pic.setBackColor(ui::rgb(0, 128, 0));
    pic.setPicture(solidPicture(4, 4, Qt::red));
    pic.Move(0, 0, 15000, 11000);
    pic.setPicture(solidPicture(4, 4, Qt::blue));
    EXPECT_FALSE(pic.hasSurface()); // shown straight from its picture until drawn on

    pic.PSet(100, 100, ui::rgb(255, 255, 0));
    ASSERT_TRUE(pic.hasSurface());
    EXPECT_EQ(pic.surfaceImage().size(), QSize(1000, 733));
    EXPECT_EQ(pic.Point(0, 0), ui::rgb(0, 0, 255));
    EXPECT_EQ(pic.Point(10, 10), ui::rgb(0, 128, 0));
    EXPECT_EQ(pic.Point(100, 100), ui::rgb(255, 255, 0));

    // Growing keeps the drawing; a new picture starts the surface again.
    pic.Move(0, 0, 15360, 11520);
    EXPECT_EQ(pic.Point(100, 100), ui::rgb(255, 255, 0));
    EXPECT_EQ(pic.surfaceImage().size(), QSize(1024, 768));
    pic.setPicture(solidPicture(4, 4, Qt::red));
    EXPECT_EQ(pic.Point(0, 0), ui::rgb(255, 0, 0));
    EXPECT_EQ(pic.Point(100, 100), ui::rgb(0, 128, 0));
}

TEST(DeferredPicture, KnowsItsSizeBeforeTheDecodeAndDecodesOnceForEveryCopy) {
    QImage source(6, 3, QImage::Format_RGB32);
    source.fill(QColor(20, 40, 60));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "PNG"));

    const ui::Picture picture = ui::Picture::decodedOnFirstUse(png, 7);
    const ui::Picture copy = picture;
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 6);
    EXPECT_EQ(picture.height(), 3);
    EXPECT_EQ(picture.resourceId(), 7);
    EXPECT_EQ(copy.image().pixelColor(5, 2), QColor(20, 40, 60));
    EXPECT_EQ(picture.image().cacheKey(), copy.image().cacheKey());

    for (const QByteArray& bad : {QByteArray(), QByteArray("not a picture")})
        EXPECT_TRUE(ui::Picture::decodedOnFirstUse(bad).isNull()) << bad.constData();
}

// What a view is told of pictures changing on one form.
class PictureNotices : public ui::ViewFactory {
public:
    int count = 0;
    std::unique_ptr<ui::FormObserver> realise(ui::Form&) override { return std::make_unique<Observer>(count); }

private:
    class Observer : public ui::FormObserver {
    public:
        explicit Observer(int& count) : m_count(count) {}
        void formChanged(ui::Aspect) override {}
        void controlChanged(ui::Control&, ui::Aspect what) override { m_count += what == ui::Aspect::Picture; }
        void controlAdded(ui::Control&) override {}
        void controlRemoved(ui::Control&) override {}
        void startSystemMove() override {}

    private:
        int& m_count;
    };
};

// Putting back the picture an image shows (the blink task does so every 400 ms)
// asks the view for no repaint; another picture, even of the same pixels, does.
TEST(ImagePicture, TheSamePictureAgainAsksForNoRepaint) {
    PictureNotices notices;
    ui::Form form{ui::Toolkit{.views = &notices}};
    ui::Image button(form, "button");
    form.Load();
    const ui::Picture normal = solidPicture(4, 4, Qt::gray, 1);
    button.setPicture(normal);
    EXPECT_EQ(notices.count, 1);
    const ui::Picture again = normal;
    button.setPicture(again);
    EXPECT_EQ(notices.count, 1);
    button.setPicture(solidPicture(4, 4, Qt::gray, 1));
    EXPECT_EQ(notices.count, 2);
    button.setPicture(ui::Picture());
    button.setPicture(ui::Picture());
    EXPECT_EQ(notices.count, 3);
}

// What a view is told of one form itself.
class FormNotices : public ui::ViewFactory {
public:
    std::vector<ui::Aspect> seen;
    std::unique_ptr<ui::FormObserver> realise(ui::Form&) override { return std::make_unique<Observer>(seen); }

private:
    class Observer : public ui::FormObserver {
    public:
        explicit Observer(std::vector<ui::Aspect>& seen) : m_seen(seen) {}
        void formChanged(ui::Aspect what) override { m_seen.push_back(what); }
        void controlChanged(ui::Control&, ui::Aspect) override {}
        void controlAdded(ui::Control&) override {}
        void controlRemoved(ui::Control&) override {}
        void startSystemMove() override {}

    private:
        std::vector<ui::Aspect>& m_seen;
    };
};

// A window that the player's own click or key shows takes the keyboard; one that a
// frame, a timer or the pointer passing over a control shows comes to the front and
// leaves the keyboard where the player types.
TEST(ShownWindow, TakesTheKeyboardOnlyWhenThePlayersInputShowsIt) {
    FormNotices notices;
    const ui::Toolkit toolkit{.views = &notices};
    ui::Form table{toolkit, "table"};
    ui::Image avatar(table, "avatar");
    ui::TextBox chat(table, "chat");
    ui::Form popup{toolkit, "popup"};
    const auto showPopup = [&] { popup.Show(); };
    const auto showPopupOnKey = [&](int&, int) { popup.Show(); };
    avatar.Click = showPopup;
    avatar.MouseDown = [&](int, int, double, double) { popup.Show(); };
    avatar.MouseMove = [&](int, int, double, double) { popup.Show(); };
    chat.KeyDown = showPopupOnKey;
    table.KeyDown = showPopupOnKey;
    table.Click = showPopup;

    struct Case {
        const char* how;
        std::function<void()> act;
        ui::Aspect front;
    } cases[] = {
        {"by the program", showPopup, ui::Aspect::Raise},
        {"as the pointer passes", [&] { avatar.fireMouseMove(0, 0, 1, 1); }, ui::Aspect::Raise},
        {"by a click", [&] { avatar.fireClick(); }, ui::Aspect::Front},
        {"by a press", [&] { avatar.fireMouseDown(ui::kLeftButton, 0, 1, 1); }, ui::Aspect::Front},
        {"by a key in a control", [&] { chat.fireKeyDown(112, 0); }, ui::Aspect::Front},
        {"by a key on the window", [&] { table.fireKeyDown(112, 0); }, ui::Aspect::Front},
        {"by a click on the window", [&] { table.fireClick(); }, ui::Aspect::Front},
    };
    table.Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        for (const bool shownBefore : {false, true}) {
            if (!shownBefore) popup.Hide();
            notices.seen.clear();
            c.act();
            ASSERT_FALSE(notices.seen.empty());
            EXPECT_EQ(notices.seen.back(), c.front);
            EXPECT_EQ(std::count(notices.seen.begin(), notices.seen.end(), ui::Aspect::Visible), shownBefore ? 0 : 1);
        }
    }
    // Whatever the player's input showed, what comes after it is the program's own again.
    notices.seen.clear();
    popup.Show();
    EXPECT_EQ(notices.seen, std::vector<ui::Aspect>{ui::Aspect::Raise});
}

TEST_F(ToolkitTest, ContainerErrors) {
    EXPECT_EQ(errorOf([&] { form.Pic1.setContainer(&form.Skin); }), rt::kInvalidCall); // not a container
    ui::PictureBox inner(form, "inner");
    inner.setContainer(&form.Pic1);
    EXPECT_EQ(errorOf([&] { form.Pic1.setContainer(&inner); }), rt::kInvalidCall); // a cycle
    ui::Form other{ui::Toolkit{}};
    ui::PictureBox foreign(other, "foreign");
    EXPECT_EQ(errorOf([&] { form.Skin.setContainer(&foreign); }), rt::kInvalidCall);
}

} // namespace
