/* A props plug-in of the tests that answers whatever numbers the test gives it:
 * the count of waiting items, an item whose frame, layout and parameters claim
 * any size, texts without an end, coin changes that are not numbers, box places
 * and sizes at the limits of 32 bits. It is built as a real shared library and
 * loaded by the client's loader like any plug-in; the tests set its answers
 * through the wildplugin_* functions below (the library is loaded again by its
 * path). Started with the value 2 it asks for the treasure-box round. */
#include "platform/pluvet.h"

#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

/* The buffers behind the claimed sizes: a frame, eight numbers and a long text
 * without a NUL in its first part, so a client that believed a claim would read
 * past them. */
enum { FRAME_BYTES = 272, NUMBERS = 8, TEXT_BYTES = 3 * 4096 };

typedef struct WildPlugin {
    PluvetObject base;
    int16_t box_round;
    int score_ready;
} WildPlugin;

static struct {
    int32_t waiting;
    int16_t type;
    const char* text;
    size_t frame_size;
    size_t layout_count;
    size_t params_count;
    double amounts[4];
    const char* names[4];
    const char* items[4];
    int32_t place;
    int32_t size;
    int16_t timing[2];
} answers;

static uint8_t frame[FRAME_BYTES];
static int32_t layout[NUMBERS];
static int32_t params[NUMBERS];
static char long_text[TEXT_BYTES];
static long get_send_buff_calls;

static WildPlugin* self_of(PluvetObject* o) { return (WildPlugin*)o; }

static void release(PluvetObject* o) { free(o); }

static int initdll(PluvetObject* o, const char* account, const char* credential, const char* kind, const char* game,
                   int16_t scale, int16_t launch_arg, PluvetBool* ok) {
    self_of(o)->box_round = launch_arg == 2;
    *ok = 1;
    return PLUVET_OK;
}

static int get_bao_info(PluvetObject* o, PluvetBoxInfo* info, PluvetBool* box_round) {
    for (int i = 0; i < PLUVET_BOX_COUNT; ++i) info->box_places[i][0] = info->box_places[i][1] = answers.place;
    info->fly_point[0] = info->fly_point[1] = answers.place;
    for (int i = 0; i < 4; ++i) {
        /* The seats' targets at the other end from the places. */
        info->seat_targets[i][0] = answers.place == INT32_MIN ? INT32_MAX : -answers.place;
        info->seat_targets[i][1] = answers.place;
    }
    info->banner_centre[0] = info->banner_centre[1] = answers.place;
    info->effect_timing[0] = answers.timing[0];
    info->effect_timing[1] = answers.timing[1];
    info->closed_size[0] = info->closed_size[1] = answers.size;
    info->opened_size[0] = info->opened_size[1] = answers.size;
    *box_round = self_of(o)->box_round;
    return PLUVET_OK;
}

static int check_send_buff(PluvetObject* o, int32_t* waiting) {
    *waiting = answers.waiting;
    return PLUVET_OK;
}

static int get_send_buff(PluvetObject* o, PluvetItem* item) {
    ++get_send_buff_calls;
    item->type = answers.type;
    item->text = answers.text;
    item->frame = frame;
    item->frame_size = answers.frame_size;
    item->layout = layout;
    item->layout_count = answers.layout_count;
    item->params = params;
    item->params_count = answers.params_count;
    return PLUVET_OK;
}

static int get_score_info(PluvetObject* o, PluvetScore* score, int16_t* ready) {
    if (!self_of(o)->score_ready) return PLUVET_OK;
    for (int seat = 0; seat < 4; ++seat) {
        score->texts[seat] = answers.items[seat];
        score->amounts[seat] = answers.amounts[seat];
        score->types[0][seat] = answers.names[seat];
        score->types[1][seat] = answers.items[seat];
    }
    *ready = 1;
    return PLUVET_OK;
}

static int rec_msg(PluvetObject* o, const uint8_t msg[272]) {
    /* The server's score frame: the hand's settlement is ready. */
    if (msg[3] == 46) self_of(o)->score_ready = 1;
    return PLUVET_OK;
}

static int set_userinfo(PluvetObject* o, const char* nickname, const char* account, uint8_t seat_bit, int16_t position,
                        PluvetBool flag, uint8_t sex, const char* title, const char* avatar, PluvetBool* accepted) {
    *accepted = 1;
    return PLUVET_OK;
}

static int init_show_next(PluvetObject* o, PluvetBool flag) {
    self_of(o)->score_ready = 0;
    return PLUVET_OK;
}

static int position_call(PluvetObject* o, int16_t value) { return PLUVET_OK; }
static int flag_call(PluvetObject* o, PluvetBool flag) { return PLUVET_OK; }
static int plain_call(PluvetObject* o) { return PLUVET_OK; }
static int ainit(PluvetObject* o, const char* name) { return PLUVET_OK; }
static int show_gif(PluvetObject* o, int16_t effect, PluvetBool on) { return PLUVET_OK; }
static int rec_state(PluvetObject* o, int16_t kind, PluvetBool flag, int16_t position) { return PLUVET_OK; }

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
    .ClearUser = position_call,
    .Ainit = ainit,
    .InitShowEnd = plain_call,
    .InitShowNext = init_show_next,
    .ShowGif = show_gif,
    .InitExit = position_call,
    .UpdataMyProp = flag_call,
    .FixBuffPos = plain_call,
    .SetKeyDown = position_call,
    .setbankstate = position_call,
    .rec_state = rec_state,
};

EXPORT PluvetObject* pluvet_create(uint32_t version) {
    if (version != PLUVET_INTERFACE_VERSION) return NULL;
    WildPlugin* p = calloc(1, sizeof *p);
    if (!p) return NULL;
    p->base.functions = &functions;
    return &p->base;
}

/* --- The tests' handles ---------------------------------------------------- */

/* Sane answers: no items, no coins, the boxes on the table, ten steps of 50 ms. */
EXPORT void wildplugin_reset(void) {
    memset(&answers, 0, sizeof answers);
    for (int seat = 0; seat < 4; ++seat) answers.names[seat] = answers.items[seat] = "";
    answers.place = 300;
    answers.size = 60;
    answers.timing[0] = 50;
    answers.timing[1] = 10;
    memset(frame, 0, sizeof frame);
    frame[3] = 45;
    for (int i = 0; i < NUMBERS; ++i) layout[i] = params[i] = 100;
    memset(long_text, 'x', sizeof long_text - 1);
    long_text[sizeof long_text - 1] = '\0';
    get_send_buff_calls = 0;
}

/* What CheckSendBuff answers, and the item that every GetSendBuff hands over:
 * its type, its text (NULL: a text of 12287 bytes), and the sizes it claims for
 * its frame (272 bytes behind it), layout and parameters (8 values behind each). */
EXPORT void wildplugin_set_items(int32_t waiting, int16_t type, const char* text, size_t frame_size,
                                 size_t layout_count, size_t params_count) {
    answers.waiting = waiting;
    answers.type = type;
    answers.text = text ? text : long_text;
    answers.frame_size = frame_size;
    answers.layout_count = layout_count;
    answers.params_count = params_count;
}

EXPORT long wildplugin_get_send_buff_calls(void) { return get_send_buff_calls; }

/* A seat's settlement: its coin change, name text and item texts (NULL: the long text). */
EXPORT void wildplugin_set_seat(int seat, double amount, const char* name, const char* items) {
    if (seat < 0 || seat > 3) return;
    answers.amounts[seat] = amount;
    answers.names[seat] = name ? name : long_text;
    answers.items[seat] = items ? items : long_text;
}

/* GetBaoInfo's numbers: every place, the fly point and the banner at `place`, the
 * seats' targets across from it, both box sizes `size`, and the effect's timing. */
EXPORT void wildplugin_set_boxes(int32_t place, int32_t size, int16_t interval, int16_t steps) {
    answers.place = place;
    answers.size = size;
    answers.timing[0] = interval;
    answers.timing[1] = steps;
}
