/* What the demo and the tests' props plug-ins share: the queue of items waiting
 * for the client (GetSendBuff hands them over one by one, oldest first) and the
 * treasure-box round's answer to GetBaoInfo with the chest pictures drawn by
 * tools/pictures. */
#ifndef ORVANE_PLUGIN_ITEMS_H
#define ORVANE_PLUGIN_ITEMS_H

#include "platform/pluvet.h"

enum { PLUGIN_MAX_ITEMS = 16, PLUGIN_TEXT_SIZE = 256, PLUGIN_MAX_NUMBERS = 8 };

typedef struct PluginItem {
    int16_t type;
    char text[PLUGIN_TEXT_SIZE];
    uint8_t frame[272];
    size_t frame_size;
    int32_t layout[PLUGIN_MAX_NUMBERS];
    size_t layout_count;
    int32_t params[PLUGIN_MAX_NUMBERS];
    size_t params_count;
} PluginItem;

typedef struct PluginItemQueue {
    PluginItem items[PLUGIN_MAX_ITEMS];
    int count;
    /* The item handed over last; the client copies it before the next call. */
    PluginItem current;
} PluginItemQueue;

/* A new item at the end of the queue with its type and text (NULL: none); NULL
 * when the queue is full. */
PluginItem* plugin_items_push(PluginItemQueue* queue, int16_t type, const char* text);
/* The item's whole frame, layout or parameters (copied; too long ones are left out). */
void plugin_item_frame(PluginItem* item, const uint8_t* frame, size_t size);
void plugin_item_layout(PluginItem* item, const int32_t* layout, size_t count);
void plugin_item_params(PluginItem* item, const int32_t* params, size_t count);
/* Takes the oldest item into `out`; nothing when the queue is empty. */
void plugin_items_take(PluginItemQueue* queue, PluvetItem* out);

/* The treasure-box round's places, pictures and timing (interval ms, steps),
 * laid out on the client's table. */
void plugin_box_info(PluvetBoxInfo* info, int16_t interval, int16_t steps);

#endif
