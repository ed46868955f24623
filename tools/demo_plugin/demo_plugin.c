/* The demo props plug-in: enough of a plug-in for a person to see the link work
 * at the demo table. It greets the player in the system box with a banner and a
 * props message to the server, answers the warehouse button with the contents
 * of a made-up warehouse, and puts props lines on each hand's result sheet. */
#include "platform/pluvet.h"

#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

enum { MAX_ITEMS = 8 };

typedef struct Item {
    int16_t type;
    const char* text;
    uint8_t frame[272];
    size_t frame_size;
    const int32_t* layout;
    const int32_t* params;
} Item;

typedef struct DemoPlugin {
    PluvetObject base;
    Item items[MAX_ITEMS];
    int count;
    Item current;
    int greeted;
    int score_ready;
} DemoPlugin;

/* Banners: width, height, left, top; interval (ms), ticks, font size, colour, centred. */
static const int32_t banner_layout[4] = {320, 40, 320, 200};
static const int32_t banner_params[5] = {1000, 4, 14, 0x00FFFF, 2};

static DemoPlugin* self_of(PluvetObject* o) { return (DemoPlugin*)o; }

static Item* add(DemoPlugin* p, int16_t type, const char* text) {
    if (p->count == MAX_ITEMS) return NULL;
    Item* item = &p->items[p->count++];
    memset(item, 0, sizeof *item);
    item->type = type;
    item->text = text;
    return item;
}

static void banner(DemoPlugin* p, const char* text) {
    Item* item = add(p, 1, text);
    if (!item) return;
    item->layout = banner_layout;
    item->params = banner_params;
}

static void release(PluvetObject* o) { free(o); }

static int initdll(PluvetObject* o, const char* account, const char* credential, const char* kind, const char* game,
                   int16_t scale, int16_t launch_arg, PluvetBool* ok) {
    *ok = 1;
    return PLUVET_OK;
}

static int get_bao_info(PluvetObject* o, PluvetBoxInfo* info, PluvetBool* box_round) {
    *box_round = 0;
    return PLUVET_OK;
}

static int check_send_buff(PluvetObject* o, int32_t* waiting) {
    *waiting = self_of(o)->count;
    return PLUVET_OK;
}

static int get_send_buff(PluvetObject* o, PluvetItem* out) {
    DemoPlugin* p = self_of(o);
    if (p->count == 0) return PLUVET_OK;
    p->current = p->items[0];
    memmove(p->items, p->items + 1, (size_t)(p->count - 1) * sizeof p->items[0]);
    --p->count;
    out->type = p->current.type;
    out->text = p->current.text;
    out->frame = p->current.frame_size ? p->current.frame : NULL;
    out->frame_size = p->current.frame_size;
    out->layout = p->current.layout;
    out->layout_count = p->current.layout ? 4 : 0;
    out->params = p->current.params;
    out->params_count = p->current.params ? 5 : 0;
    return PLUVET_OK;
}

static int get_score_info(PluvetObject* o, PluvetScore* score, int16_t* ready) {
    if (!self_of(o)->score_ready) return PLUVET_OK;
    /* The won-hand sheet takes each line's last eight characters as its colour. */
    score->texts[0] = "道具：鲜花 +1" "00000255" "|道具：金币卡 +50" "00000255";
    score->amounts[0] = 50;
    score->types[0][0] = "演示";
    score->types[1][0] = "鲜花|金币卡";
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
    add(p, 0, "道具插件：欢迎！点击右下角的“仓库”看看您的道具。");
    banner(p, "道具插件已连接");
    Item* hello = add(p, 2, NULL);
    if (hello) {
        hello->frame[3] = 45;
        hello->frame[6] = seat_bit;
        hello->frame_size = sizeof hello->frame;
    }
    return PLUVET_OK;
}

static int init_show_next(PluvetObject* o, PluvetBool flag) {
    self_of(o)->score_ready = 0;
    return PLUVET_OK;
}

static int set_bank_state(PluvetObject* o, int16_t state) {
    DemoPlugin* p = self_of(o);
    if (state != 0) return PLUVET_OK;
    add(p, 0, "道具仓库：鲜花 ×3，鸡蛋 ×2，金币卡 ×1");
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
