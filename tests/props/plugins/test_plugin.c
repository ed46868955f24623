/* The props plug-in of the tests, built as a real shared library in several
 * variants (TESTPLUGIN_VARIANT): 0 a working plug-in, 1 another interface
 * version, 2 no factory, 3 a factory without an object, 4 Initdll answering
 * false, 5 Initdll failing.
 *
 * The working plug-in logs every call, starts with a line for the system box,
 * sends one props frame once it knows the own seat, and settles a hand once the
 * server's score frame (command 46) arrived. Started with the value 2 it asks for
 * the treasure-box round. Tests reach it through the testplugin_* functions below
 * (the library is loaded again by its path). */
#include "plugin_items.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef TESTPLUGIN_VARIANT
#define TESTPLUGIN_VARIANT 0
#endif

#define EXPORT __attribute__((visibility("default")))

enum { LOG_SIZE = 16384, TEXT_SIZE = 256 };

/* One seat of the settlement. */
typedef struct Seat {
    double amount;
    char text[TEXT_SIZE]; /* the sheet lines, joined by "|" */
    char name[TEXT_SIZE];
    char items[TEXT_SIZE];
} Seat;

typedef struct TestPlugin {
    PluvetObject base;
    /* The object's own table, so that a test can take a member out of it. */
    PluvetFunctions functions;
    PluginItemQueue queue;
    Seat seats[4];
    int score_ready;
    int refuse_users;
    int16_t box_round;
    char failing[64];
} TestPlugin;

static char call_log[LOG_SIZE];
static TestPlugin* the_plugin;

static void log_call(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void log_call(const char* format, ...) {
    size_t used = strlen(call_log);
    if (used + 2 >= LOG_SIZE) return;
    va_list args;
    va_start(args, format);
    vsnprintf(call_log + used, LOG_SIZE - used - 1, format, args);
    va_end(args);
    strcat(call_log, "\n");
}

/* A member named by testplugin_fail answers error 5 (and logs "<member> failed"). */
static int fails(TestPlugin* p, const char* member) { return strcmp(p->failing, member) == 0; }
#define FAIL_IF_ASKED(p, member)                                                                                       \
    do {                                                                                                               \
        if (fails(p, member)) {                                                                                        \
            log_call("%s failed", member);                                                                             \
            return 5;                                                                                                  \
        }                                                                                                              \
    } while (0)

static void push(TestPlugin* p, int16_t type, const char* text, const uint8_t* frame, size_t frame_size,
                 const int32_t* layout, size_t layout_count) {
    PluginItem* item = plugin_items_push(&p->queue, type, text);
    plugin_item_frame(item, frame, frame_size);
    plugin_item_layout(item, layout, layout_count);
}

static TestPlugin* self_of(PluvetObject* o) { return (TestPlugin*)o; }

static void release(PluvetObject* o) {
    log_call("Release");
    if (the_plugin == self_of(o)) the_plugin = NULL;
    free(o);
}

static int initdll(PluvetObject* o, const char* account, const char* credential, const char* kind, const char* game,
                   int16_t scale, int16_t launch_arg, PluvetBool* ok) {
    TestPlugin* p = self_of(o);
    log_call("Initdll %s %s %s %s %d %d", account, credential, kind, game, scale, launch_arg);
    if (TESTPLUGIN_VARIANT == 5) return 5;
    FAIL_IF_ASKED(p, "Initdll");
    *ok = TESTPLUGIN_VARIANT != 4;
    /* Start value 2 asks for the treasure-box round. */
    p->box_round = launch_arg == 2;
    if (*ok) push(p, 0, "测试道具插件已启动", NULL, 0, NULL, 0);
    return PLUVET_OK;
}

static int get_bao_info(PluvetObject* o, PluvetBoxInfo* info, PluvetBool* box_round) {
    TestPlugin* p = self_of(o);
    log_call("GetBaoInfo");
    FAIL_IF_ASKED(p, "GetBaoInfo");
    plugin_box_info(info, 50, 10);
    *box_round = p->box_round;
    return PLUVET_OK;
}

static int check_send_buff(PluvetObject* o, int32_t* waiting) {
    TestPlugin* p = self_of(o);
    FAIL_IF_ASKED(p, "CheckSendBuff");
    *waiting = p->queue.count;
    return PLUVET_OK;
}

static int get_send_buff(PluvetObject* o, PluvetItem* out) {
    TestPlugin* p = self_of(o);
    FAIL_IF_ASKED(p, "GetSendBuff");
    if (p->queue.count == 0) return PLUVET_OK;
    log_call("GetSendBuff %d", p->queue.items[0].type);
    plugin_items_take(&p->queue, out);
    return PLUVET_OK;
}

static int get_score_info(PluvetObject* o, PluvetScore* score, int16_t* ready) {
    TestPlugin* p = self_of(o);
    log_call("GetScoreInfo");
    FAIL_IF_ASKED(p, "GetScoreInfo");
    if (!p->score_ready) return PLUVET_OK;
    /* Each sheet line ends in its colour (eight digits). The own seat's lines name
     * a flower and its coins; another seat has a coin line once a test named it. */
    for (int seat = 0; seat < 4; ++seat) {
        Seat* s = &p->seats[seat];
        if (seat == 0)
            snprintf(s->text, TEXT_SIZE, "测试道具 鲜花x100000255|测试金币 %+g00008000", s->amount);
        else if (s->name[0])
            snprintf(s->text, TEXT_SIZE, "测试金币 %+g00008000", s->amount);
        else
            s->text[0] = '\0';
        score->texts[seat] = s->text;
        score->amounts[seat] = s->amount;
        score->types[0][seat] = p->seats[seat].name;
        score->types[1][seat] = p->seats[seat].items;
    }
    *ready = 1;
    return PLUVET_OK;
}

static int rec_msg(PluvetObject* o, const uint8_t frame[272]) {
    TestPlugin* p = self_of(o);
    log_call("Rec_MSG %d", frame[3]);
    FAIL_IF_ASKED(p, "Rec_MSG");
    if (frame[3] == 46) p->score_ready = 1;
    return PLUVET_OK;
}

static int set_userinfo(PluvetObject* o, const char* nickname, const char* account, uint8_t seat_bit, int16_t position,
                        PluvetBool flag, uint8_t sex, const char* title, const char* avatar, PluvetBool* accepted) {
    TestPlugin* p = self_of(o);
    log_call("SetUserinfo %s %s %d %d", nickname, account, seat_bit, position);
    FAIL_IF_ASKED(p, "SetUserinfo");
    *accepted = !p->refuse_users;
    if (position == 0 && *accepted) {
        /* One props message to the server in the own seat's name. */
        uint8_t frame[272] = {0};
        frame[3] = 45;
        frame[6] = seat_bit;
        push(p, 2, NULL, frame, sizeof frame, NULL, 0);
    }
    return PLUVET_OK;
}

static int clear_user(PluvetObject* o, int16_t position) {
    log_call("ClearUser %d", position);
    FAIL_IF_ASKED(self_of(o), "ClearUser");
    return PLUVET_OK;
}
static int ainit(PluvetObject* o, const char* name) {
    log_call("Ainit %s", name);
    FAIL_IF_ASKED(self_of(o), "Ainit");
    return PLUVET_OK;
}
static int init_show_end(PluvetObject* o) {
    log_call("InitShowEnd");
    FAIL_IF_ASKED(self_of(o), "InitShowEnd");
    return PLUVET_OK;
}
static int init_show_next(PluvetObject* o, PluvetBool flag) {
    log_call("InitShowNext %d", flag != 0);
    FAIL_IF_ASKED(self_of(o), "InitShowNext");
    self_of(o)->score_ready = 0;
    return PLUVET_OK;
}
static int show_gif(PluvetObject* o, int16_t effect, PluvetBool on) {
    log_call("ShowGif %d %d", effect, on != 0);
    FAIL_IF_ASKED(self_of(o), "ShowGif");
    return PLUVET_OK;
}
static int init_exit(PluvetObject* o, int16_t closing) {
    log_call("InitExit %d", closing);
    FAIL_IF_ASKED(self_of(o), "InitExit");
    return PLUVET_OK;
}
static int updata_my_prop(PluvetObject* o, PluvetBool flag) {
    log_call("UpdataMyProp %d", flag != 0);
    FAIL_IF_ASKED(self_of(o), "UpdataMyProp");
    return PLUVET_OK;
}
static int fix_buff_pos(PluvetObject* o) {
    log_call("FixBuffPos");
    FAIL_IF_ASKED(self_of(o), "FixBuffPos");
    return PLUVET_OK;
}
static int set_key_down(PluvetObject* o, int16_t key) {
    log_call("SetKeyDown %d", key);
    FAIL_IF_ASKED(self_of(o), "SetKeyDown");
    return PLUVET_OK;
}
static int set_bank_state(PluvetObject* o, int16_t state) {
    log_call("setbankstate %d", state);
    FAIL_IF_ASKED(self_of(o), "setbankstate");
    return PLUVET_OK;
}
static int rec_state(PluvetObject* o, int16_t kind, PluvetBool flag, int16_t position) {
    log_call("rec_state %d %d %d", kind, flag != 0, position);
    FAIL_IF_ASKED(self_of(o), "rec_state");
    return PLUVET_OK;
}

static const PluvetFunctions functions = {
    .version = TESTPLUGIN_VARIANT == 1 ? PLUVET_INTERFACE_VERSION + 1 : PLUVET_INTERFACE_VERSION,
    .Release = release,
    .Initdll = initdll,
    .GetBaoInfo = get_bao_info,
    .CheckSendBuff = check_send_buff,
    .GetSendBuff = get_send_buff,
    .GetScoreInfo = get_score_info,
    .Rec_MSG = rec_msg,
    .SetUserinfo = set_userinfo,
    .ClearUser = clear_user,
    .Ainit = ainit,
    .InitShowEnd = init_show_end,
    .InitShowNext = init_show_next,
    .ShowGif = show_gif,
    .InitExit = init_exit,
    .UpdataMyProp = updata_my_prop,
    .FixBuffPos = fix_buff_pos,
    .SetKeyDown = set_key_down,
    .setbankstate = set_bank_state,
    .rec_state = rec_state,
};

static PluvetObject* create(uint32_t version) {
    log_call("create %u", version);
    if (TESTPLUGIN_VARIANT == 3) return NULL;
    TestPlugin* p = calloc(1, sizeof *p);
    if (!p) return NULL;
    p->functions = functions;
    p->base.functions = &p->functions;
    /* The own seat gains 20 coins and a flower. */
    p->seats[0].amount = 20;
    snprintf(p->seats[0].name, TEXT_SIZE, "%s", "金币");
    snprintf(p->seats[0].items, TEXT_SIZE, "%s", "鲜花");
    the_plugin = p;
    return &p->base;
}

#if TESTPLUGIN_VARIANT == 2
EXPORT PluvetObject* pluvet_make(uint32_t version) { return create(version); }
#else
EXPORT PluvetObject* pluvet_create(uint32_t version) { return create(version); }
#endif

/* --- The tests' handles ---------------------------------------------------- */

EXPORT const char* testplugin_calls(void) { return call_log; }
EXPORT void testplugin_clear_calls(void) { call_log[0] = '\0'; }

EXPORT void testplugin_push(int16_t type, const char* text, const uint8_t* frame, size_t frame_size,
                            const int32_t* layout, size_t layout_count) {
    if (the_plugin) push(the_plugin, type, text, frame, frame_size, layout, layout_count);
}

/* From now on the named member answers error 5. */
EXPORT void testplugin_fail(const char* member) {
    if (the_plugin) snprintf(the_plugin->failing, sizeof the_plugin->failing, "%s", member);
}

/* From now on the named member is missing from the object's table (the client
 * finds NULL there). */
EXPORT void testplugin_remove(const char* member) {
    if (!the_plugin) return;
    PluvetFunctions* f = &the_plugin->functions;
#define REMOVE_IF_NAMED(field)                                                                                         \
    if (strcmp(member, #field) == 0) f->field = NULL
    REMOVE_IF_NAMED(Initdll);
    REMOVE_IF_NAMED(GetBaoInfo);
    REMOVE_IF_NAMED(CheckSendBuff);
    REMOVE_IF_NAMED(GetSendBuff);
    REMOVE_IF_NAMED(GetScoreInfo);
    REMOVE_IF_NAMED(Rec_MSG);
    REMOVE_IF_NAMED(SetUserinfo);
    REMOVE_IF_NAMED(ClearUser);
    REMOVE_IF_NAMED(Ainit);
    REMOVE_IF_NAMED(InitShowEnd);
    REMOVE_IF_NAMED(InitShowNext);
    REMOVE_IF_NAMED(ShowGif);
    REMOVE_IF_NAMED(InitExit);
    REMOVE_IF_NAMED(UpdataMyProp);
    REMOVE_IF_NAMED(FixBuffPos);
    REMOVE_IF_NAMED(SetKeyDown);
    REMOVE_IF_NAMED(setbankstate);
    REMOVE_IF_NAMED(rec_state);
#undef REMOVE_IF_NAMED
}

EXPORT void testplugin_refuse_users(int refuse) {
    if (the_plugin) the_plugin->refuse_users = refuse;
}

/* The settlement of a seat (display position) from the next hand on. */
EXPORT void testplugin_set_seat(int seat, double amount, const char* name, const char* items) {
    if (!the_plugin || seat < 0 || seat > 3) return;
    Seat* s = &the_plugin->seats[seat];
    s->amount = amount;
    snprintf(s->name, TEXT_SIZE, "%s", name ? name : "");
    snprintf(s->items, TEXT_SIZE, "%s", items ? items : "");
}
