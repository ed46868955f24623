/* The demo props plug-in: enough of a plug-in for a person to see the link work
 * at the demo table. It greets the player in the system box with a banner and a
 * props message to the server, answers the warehouse button with the contents
 * of a made-up warehouse, and puts props lines on each hand's result sheet.
 *
 * Started with the value 2 (the lobby's --props-value 2) it asks for the
 * treasure-box round: after each hand the player picks one of five chests, and
 * the coins of the hand count up while it opens. */
#include "plugin_items.h"

#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

/* The start value that asks for the treasure-box round. */
enum { BOX_ROUND_START = 2 };

typedef struct DemoPlugin {
    PluvetObject base;
    PluginItemQueue queue;
    int greeted;
    int score_ready;
    int box_round;
} DemoPlugin;

/* Banners, in the table's pixels: width, height, left, top; interval (ms),
 * ticks, font size, colour, centred. */
static const int32_t banner_layout[4] = {320, 40, 352, 236};
static const int32_t banner_params[5] = {1000, 4, 14, 0x00FFFF, 2};

static DemoPlugin* self_of(PluvetObject* o) { return (DemoPlugin*)o; }

static void banner(DemoPlugin* p, const char* text) {
    PluginItem* item = plugin_items_push(&p->queue, 1, text);
    plugin_item_layout(item, banner_layout, 4);
    plugin_item_params(item, banner_params, 5);
}

static void release(PluvetObject* o) { free(o); }

static int initdll(PluvetObject* o, const char* account, const char* credential, const char* kind, const char* game,
                   int16_t scale, int16_t launch_arg, PluvetBool* ok) {
    self_of(o)->box_round = launch_arg == BOX_ROUND_START;
    *ok = 1;
    return PLUVET_OK;
}

static int get_bao_info(PluvetObject* o, PluvetBoxInfo* info, PluvetBool* box_round) {
    /* The coins count in 20 steps of 100 ms. */
    plugin_box_info(info, 100, 20);
    *box_round = self_of(o)->box_round;
    return PLUVET_OK;
}

static int check_send_buff(PluvetObject* o, int32_t* waiting) {
    *waiting = self_of(o)->queue.count;
    return PLUVET_OK;
}

static int get_send_buff(PluvetObject* o, PluvetItem* out) {
    plugin_items_take(&self_of(o)->queue, out);
    return PLUVET_OK;
}

static int get_score_info(PluvetObject* o, PluvetScore* score, int16_t* ready) {
    DemoPlugin* p = self_of(o);
    if (!p->score_ready) return PLUVET_OK;
    /* The won-hand sheet takes each line's last eight characters as its colour. */
    score->texts[0] = "道具：鲜花 +1" "00000255" "|道具：金币卡 +50" "00000255";
    score->amounts[0] = 50;
    score->types[0][0] = "演示";
    score->types[1][0] = "鲜花|金币卡";
    if (p->box_round) {
        /* Two other seats open chests too: one gains, one loses. */
        score->amounts[1] = 30;
        score->types[0][1] = "下家";
        score->amounts[3] = -20;
        score->types[0][3] = "上家";
    }
    *ready = 1;
    return PLUVET_OK;
}

static int rec_msg(PluvetObject* o, const uint8_t frame[272]) {
    if (frame[3] == 46) self_of(o)->score_ready = 1;
    return PLUVET_OK;
}

static int set_userinfo(PluvetObject* o, const char* nickname, const char* account, uint8_t seat_bit,
                        int16_t position, PluvetBool flag, uint8_t sex, const char* title, const char* avatar,
                        PluvetBool* accepted) {
    DemoPlugin* p = self_of(o);
    *accepted = 1;
    if (position != 0 || p->greeted) return PLUVET_OK;
    p->greeted = 1;
    plugin_items_push(&p->queue, 0, "道具插件：欢迎！点击右下角的“仓库”看看您的道具。");
    if (p->box_round) plugin_items_push(&p->queue, 0, "道具插件：每局结束后请选择一个宝箱打开。");
    banner(p, "道具插件已连接");
    uint8_t hello[272] = {0};
    hello[3] = 45;
    hello[6] = seat_bit;
    plugin_item_frame(plugin_items_push(&p->queue, 2, NULL), hello, sizeof hello);
    return PLUVET_OK;
}

static int init_show_next(PluvetObject* o, PluvetBool flag) {
    self_of(o)->score_ready = 0;
    return PLUVET_OK;
}

static int set_bank_state(PluvetObject* o, int16_t state) {
    DemoPlugin* p = self_of(o);
    if (state != 0) return PLUVET_OK;
    plugin_items_push(&p->queue, 0, "道具仓库：鲜花 ×3，鸡蛋 ×2，金币卡 ×1");
    banner(p, "道具仓库已打开");
    return PLUVET_OK;
}

static int nothing(PluvetObject* o) { return PLUVET_OK; }
static int nothing_with(PluvetObject* o, int16_t value) { return PLUVET_OK; }
static int nothing_with_flag(PluvetObject* o, PluvetBool flag) { return PLUVET_OK; }
static int nothing_with_text(PluvetObject* o, const char* text) { return PLUVET_OK; }
static int nothing_with_two(PluvetObject* o, int16_t value, PluvetBool flag) { return PLUVET_OK; }
static int nothing_with_state(PluvetObject* o, int16_t kind, PluvetBool flag, int16_t position) { return PLUVET_OK; }

static const PluvetFunctions functions = {
    .version = PLUVET_INTERFACE_VERSION,
    .Release = release,
    .Initdll = initdll,
    .GetBaoInfo = get_bao_info,
    .CheckSendBuff = check_send_buff,
    .GetSendBuff = get_send_buff,
    .GetScoreInfo = get_score_info,
    .Rec_MSG = rec_msg,
    .SetUserinfo = set_userinfo,
    .ClearUser = nothing_with,
    .Ainit = nothing_with_text,
    .InitShowEnd = nothing,
    .InitShowNext = init_show_next,
    .ShowGif = nothing_with_two,
    .InitExit = nothing_with,
    .UpdataMyProp = nothing_with_flag,
    .FixBuffPos = nothing,
    .SetKeyDown = nothing_with,
    .setbankstate = set_bank_state,
    .rec_state = nothing_with_state,
};

EXPORT PluvetObject* pluvet_create(uint32_t version) {
    if (version != PLUVET_INTERFACE_VERSION) return NULL;
    DemoPlugin* p = calloc(1, sizeof *p);
    if (!p) return NULL;
    p->base.functions = &functions;
    return &p->base;
}
