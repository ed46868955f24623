/* The props plug-in interface: what a plug-in library (libpluvet.so) implements
 * and what the client calls. Plain C, so a plug-in may be written in any
 * language that can export a C function.
 *
 * The library exports one factory, PLUVET_FACTORY_SYMBOL, of type
 * PluvetFactory. The client calls it once with PLUVET_INTERFACE_VERSION; a
 * library built against another version returns NULL (or an object whose
 * table carries its own version, which the client refuses). The object lives
 * until the client calls its Release member.
 *
 * Every member returns PLUVET_OK, or a run-time error number (1..65535) when
 * it failed; the client treats a failed call as an error of the caller. A
 * member left NULL in the table fails every call to it.
 *
 * Texts are UTF-8 and NUL-terminated. Every argument is by value or input-only
 * except the outputs named below. Outputs that point into the plug-in's memory
 * (texts, pictures, frames, number arrays) stay valid only until the next call
 * into the same object; the client copies them at once. A NULL text counts as
 * an empty one, a NULL array as one without elements.
 *
 * Pictures are handed over encoded (PNG, GIF, JPEG or BMP bytes); the client
 * decodes them from memory and refuses pictures above its size limits.
 *
 * What the client takes of the outputs, whatever they claim: a text up to its
 * NUL or its first 4096 bytes; the first 8 values of a number array; an item's
 * frame only when it is exactly 272 bytes (otherwise a frame item is dropped);
 * places, sizes and targets clamped to -100000..100000; a coin amount that is
 * not finite or lies beyond 1e12 either way counts as 0. At most 64 items are
 * taken in one pass of the client's scheduler; the rest wait for the next.
 */
#ifndef ORVANE_PROPS_PLUVET_H
#define ORVANE_PROPS_PLUVET_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PLUVET_INTERFACE_VERSION 1u
#define PLUVET_FACTORY_SYMBOL "pluvet_create"
#define PLUVET_OK 0

/* Booleans across the interface: 0 is false, any other value true. */
typedef int32_t PluvetBool;

/* An encoded picture; size 0 is no picture. */
typedef struct PluvetPicture {
    const uint8_t* data;
    size_t size;
} PluvetPicture;

/* What GetBaoInfo fills for the treasure-box round (every field an output). */
#define PLUVET_BOX_COUNT 15
typedef struct PluvetBoxInfo {
    int32_t box_places[PLUVET_BOX_COUNT][2]; /* left, top of each box */
    int32_t fly_point[2];                    /* x, y */
    int32_t seat_targets[4][2];              /* left, top per display position */
    int32_t banner_centre[2];                /* horizontal centre, top */
    int16_t effect_timing[2];                /* interval in ms, number of steps */
    PluvetPicture closed_picture;
    int32_t closed_size[2]; /* width, height */
    PluvetPicture opened_picture;
    int32_t opened_size[2]; /* width, height */
} PluvetBoxInfo;

/* One waiting item, as GetSendBuff hands it over (every field an output). */
typedef struct PluvetItem {
    PluvetPicture picture;
    const char* text;
    const uint8_t* frame; /* a whole 272-byte frame for the server (type 2) */
    size_t frame_size;
    int16_t type; /* 0 text line, 1 banner, 2 frame, 3 avatar click, 4 table key, 5 avatar hover */
    const int32_t* layout;
    size_t layout_count;
    const int32_t* params;
    size_t params_count;
} PluvetItem;

/* A hand's settlement, as GetScoreInfo fills it (every field an output); seats by
 * display position, 0 the local player. */
typedef struct PluvetScore {
    const char* texts[4];    /* the seat's sheet lines joined by "|" */
    double amounts[4];       /* the seat's prop coin change */
    const char* types[2][4]; /* [0][seat] the name text, [1][seat] item texts joined by "|" */
} PluvetScore;

typedef struct PluvetObject PluvetObject;

typedef struct PluvetFunctions {
    uint32_t version; /* PLUVET_INTERFACE_VERSION */

    /* Frees the object; no call follows. */
    void (*Release)(PluvetObject* self);

    /* Start-up. scale: 1 at full size, 2 in the scaled layout. *ok false
     * abandons the start-up. */
    int (*Initdll)(PluvetObject* self, const char* account, const char* credential, const char* kind, const char* game,
                   int16_t scale, int16_t launch_arg, PluvetBool* ok);
    /* *box_round true switches the treasure-box round on. */
    int (*GetBaoInfo)(PluvetObject* self, PluvetBoxInfo* info, PluvetBool* box_round);

    /* The item pump. */
    int (*CheckSendBuff)(PluvetObject* self, int32_t* waiting);
    int (*GetSendBuff)(PluvetObject* self, PluvetItem* item);

    /* *ready is 1 when the hand's settlement is filled in. */
    int (*GetScoreInfo)(PluvetObject* self, PluvetScore* score, int16_t* ready);

    /* One whole server frame. */
    int (*Rec_MSG)(PluvetObject* self, const uint8_t frame[272]);

    /* A user's profile; *accepted false makes the client stop the plug-in. */
    int (*SetUserinfo)(PluvetObject* self, const char* nickname, const char* account, uint8_t seat_bit,
                       int16_t position, PluvetBool flag, uint8_t sex, const char* title, const char* avatar,
                       PluvetBool* accepted);
    int (*ClearUser)(PluvetObject* self, int16_t position);
    int (*Ainit)(PluvetObject* self, const char* file_name);

    /* The hand's end, the result sheet shown (false) or the box round over (true). */
    int (*InitShowEnd)(PluvetObject* self);
    int (*InitShowNext)(PluvetObject* self, PluvetBool flag);
    int (*ShowGif)(PluvetObject* self, int16_t effect, PluvetBool on);

    /* closing: 1 when the program ends, 0 otherwise. */
    int (*InitExit)(PluvetObject* self, int16_t closing);

    int (*UpdataMyProp)(PluvetObject* self, PluvetBool flag);
    int (*FixBuffPos)(PluvetObject* self);
    int (*SetKeyDown)(PluvetObject* self, int16_t key_code);
    int (*setbankstate)(PluvetObject* self, int16_t state);
    /* kind 1 sound on, kind 2 video pane closed at position, kind 3 server link up. */
    int (*rec_state)(PluvetObject* self, int16_t kind, PluvetBool flag, int16_t position);
} PluvetFunctions;

/* Every object starts with its table. */
struct PluvetObject {
    const PluvetFunctions* functions;
};

/* The one export: a new object for the given interface version, or NULL. */
typedef PluvetObject* (*PluvetFactory)(uint32_t interface_version);

#ifdef __cplusplus
}
#endif

#endif
