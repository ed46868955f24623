/* The demo props plug-in: enough of a plug-in for a person to see the link work
 * at the demo table. It greets the player in the system box with a banner and a
 * props message to the server, answers the warehouse button with the contents
 * of a made-up warehouse, and puts props lines on each hand's result sheet: a
 * gold card worth 50 for the player. It tells the demo table each settlement
 * (src/table_engine/demo_props.h), so the table's accounts carry what the sheets show.
 *
 * Started with the value 2 (the lobby's --props-value 2) it asks for the
 * treasure-box round: after each hand the player picks one of five chests, and
 * the coins of the hand count up while it opens; two other seats open chests
 * too, one gaining and one losing. */
#include "plugin_items.h"
#include "table_engine/demo_props.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

/* The start value that asks for the treasure-box round. */
enum { BOX_ROUND_START = 2 };
enum { NAME_SIZE = 64, LINE_SIZE = 128 };

/* What one display position gets from a hand's settlement. */
typedef struct SeatScore {
    int amount;
    char text[LINE_SIZE];     /* the sheet lines, joined by "|" */
    char name[NAME_SIZE + 8]; /* the coin panel's name */
    char items[LINE_SIZE];    /* the coin panel's item lines, joined by "|" */
} SeatScore;

typedef struct DemoPlugin {
    PluvetObject base;
    PluginItemQueue queue;
    int greeted;
    int box_round;
    /* The table's score frame of the hand arrived, and how the hand ended. */
    int score_ready;
    int hand_outcome;
    /* By display position, from the profiles: the seat bit (0 unknown) and nickname. */
    uint8_t seat_bits[4];
    char nicknames[4][NAME_SIZE];
    SeatScore scores[4];
} DemoPlugin;

/* Banners, in the table's pixels: width, height, left, top; interval (ms),
 * ticks, font size, colour, centred. */
static const int32_t banner_layout[4] = {320, 40, 352, 236};
static const int32_t banner_params[5] = {1000, 4, 14, 0x00FFFF, 2};

/* The won-hand sheet takes each line's last eight characters as the colour of
 * the seat's whole column (navy, beside the black of the other columns and the
 * winner's red name); the drawn-hand sheet shows a line whole. */
static const char navy[] = "08388608";

static DemoPlugin* self_of(PluvetObject* o) { return (DemoPlugin*)o; }

static void banner(DemoPlugin* p, const char* text) {
    PluginItem* item = plugin_items_push(&p->queue, 1, text);
    plugin_item_layout(item, banner_layout, 4);
    plugin_item_params(item, banner_params, 5);
}

/* 0..3 for a single seat bit, -1 otherwise. */
static int seat_index(uint8_t bit) {
    for (int s = 0; s < 4; ++s)
        if (bit == 1u << s) return s;
    return -1;
}

static void release(PluvetObject* o) { free(o); }

static int initdll(PluvetObject* o, const char* account, const char* credential, const char* kind, const char* game,
                   int16_t scale, int16_t launch_arg, PluvetBool* ok) {
    self_of(o)->box_round = launch_arg == BOX_ROUND_START;
    *ok = 1;
    return PLUVET_OK;
}

static int get_bao_info(PluvetObject* o, PluvetBoxInfo* info, PluvetBool* box_round) {
    /* The coins count in 30 steps of 100 ms: three seconds to follow them. */
    plugin_box_info(info, 100, 30);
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

/* A seat's settlement: one sheet line (coloured on a won hand's sheet). */
static void score_seat(DemoPlugin* p, int pos, int amount, const char* line, const char* name, const char* items) {
    SeatScore* s = &p->scores[pos];
    s->amount = amount;
    snprintf(s->text, sizeof s->text, "%s%s", line, p->hand_outcome == DEMO_PROPS_HAND_WON ? navy : "");
    snprintf(s->name, sizeof s->name, "%s", name);
    snprintf(s->items, sizeof s->items, "%s", items);
}

/* The settlement's coin changes by seat index, for the demo table's accounts. */
static void send_settlement(DemoPlugin* p) {
    uint8_t frame[272] = {0};
    frame[3] = 45;
    frame[6] = p->seat_bits[0];
    frame[9] = DEMO_PROPS_SETTLEMENT;
    for (int pos = 0; pos < 4; ++pos) {
        const int seat = seat_index(p->seat_bits[pos]);
        if (seat < 0) continue;
        const uint32_t amount = (uint32_t)p->scores[pos].amount;
        uint8_t* at = frame + DEMO_PROPS_AMOUNTS + 4 * seat;
        at[0] = (uint8_t)(amount >> 24);
        at[1] = (uint8_t)(amount >> 16);
        at[2] = (uint8_t)(amount >> 8);
        at[3] = (uint8_t)amount;
    }
    plugin_item_frame(plugin_items_push(&p->queue, 2, NULL), frame, sizeof frame);
}

static int get_score_info(PluvetObject* o, PluvetScore* score, int16_t* ready) {
    DemoPlugin* p = self_of(o);
    /* Only seats whose seat bit is known take part, so that what the sheet shows
     * and what the table is told are the same; no settlement without the own seat. */
    if (!p->score_ready || seat_index(p->seat_bits[0]) < 0) return PLUVET_OK;
    p->score_ready = 0;
    memset(p->scores, 0, sizeof p->scores);
    score_seat(p, 0, 50, "鲜花+1 金币卡+50", "我：", "鲜花 ×1|金币卡 +50");
    if (p->box_round) {
        char name[NAME_SIZE + 8];
        if (seat_index(p->seat_bits[1]) >= 0) {
            snprintf(name, sizeof name, "%s：", p->nicknames[1]);
            score_seat(p, 1, 30, "宝箱 +30", name, "");
        }
        if (seat_index(p->seat_bits[3]) >= 0) {
            snprintf(name, sizeof name, "%s：", p->nicknames[3]);
            score_seat(p, 3, -20, "宝箱 -20", name, "");
        }
    }
    for (int pos = 0; pos < 4; ++pos) {
        const SeatScore* s = &p->scores[pos];
        if (!s->text[0]) continue;
        score->texts[pos] = s->text;
        score->amounts[pos] = s->amount;
        score->types[0][pos] = s->name;
        score->types[1][pos] = s->items;
    }
    send_settlement(p);
    *ready = 1;
    return PLUVET_OK;
}

static int rec_msg(PluvetObject* o, const uint8_t frame[272]) {
    DemoPlugin* p = self_of(o);
    if (frame[3] != 46) return PLUVET_OK;
    p->score_ready = 1;
    p->hand_outcome = frame[9] == DEMO_PROPS_HAND_DRAWN ? DEMO_PROPS_HAND_DRAWN : DEMO_PROPS_HAND_WON;
    return PLUVET_OK;
}

static int set_userinfo(PluvetObject* o, const char* nickname, const char* account, uint8_t seat_bit, int16_t position,
                        PluvetBool flag, uint8_t sex, const char* title, const char* avatar, PluvetBool* accepted) {
    DemoPlugin* p = self_of(o);
    *accepted = 1;
    if (position < 0 || position > 3) return PLUVET_OK;
    if (seat_index(seat_bit) >= 0) {
        p->seat_bits[position] = seat_bit;
        snprintf(p->nicknames[position], sizeof p->nicknames[position], "%s", nickname ? nickname : "");
    }
    if (position != 0 || p->greeted || seat_index(seat_bit) < 0) return PLUVET_OK;
    p->greeted = 1;
    /* The system box shows about twenty wide characters a line. */
    plugin_items_push(&p->queue, 0, "道具插件已连接：点右下角“仓库”看道具");
    if (p->box_round) plugin_items_push(&p->queue, 0, "每局结束后选一个宝箱打开");
    banner(p, "道具插件已连接");
    uint8_t hello[272] = {0};
    hello[3] = 45;
    hello[6] = seat_bit;
    hello[9] = DEMO_PROPS_GREETING;
    plugin_item_frame(plugin_items_push(&p->queue, 2, NULL), hello, sizeof hello);
    return PLUVET_OK;
}

static int clear_user(PluvetObject* o, int16_t position) {
    DemoPlugin* p = self_of(o);
    if (position >= 0 && position <= 3) {
        p->seat_bits[position] = 0;
        p->nicknames[position][0] = 0;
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
    .ClearUser = clear_user,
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
