#include "plugin_items.h"

#include <stdio.h>
#include <string.h>

/* The chests, embedded by the build from tools/demo_plugin/pictures. */
extern const uint8_t chest_closed_png[];
extern const size_t chest_closed_png_size;
extern const uint8_t chest_open_png[];
extern const size_t chest_open_png_size;

PluginItem* plugin_items_push(PluginItemQueue* queue, int16_t type, const char* text) {
    if (queue->count == PLUGIN_MAX_ITEMS) return NULL;
    PluginItem* item = &queue->items[queue->count++];
    memset(item, 0, sizeof *item);
    item->type = type;
    if (text) snprintf(item->text, sizeof item->text, "%s", text);
    return item;
}

void plugin_item_frame(PluginItem* item, const uint8_t* frame, size_t size) {
    if (!item || !frame || size > sizeof item->frame) return;
    memcpy(item->frame, frame, size);
    item->frame_size = size;
}

void plugin_item_layout(PluginItem* item, const int32_t* layout, size_t count) {
    if (!item || !layout || count > PLUGIN_MAX_NUMBERS) return;
    memcpy(item->layout, layout, count * sizeof *layout);
    item->layout_count = count;
}

void plugin_item_params(PluginItem* item, const int32_t* params, size_t count) {
    if (!item || !params || count > PLUGIN_MAX_NUMBERS) return;
    memcpy(item->params, params, count * sizeof *params);
    item->params_count = count;
}

void plugin_items_take(PluginItemQueue* queue, PluvetItem* out) {
    if (queue->count == 0) return;
    queue->current = queue->items[0];
    memmove(queue->items, queue->items + 1, (size_t)(queue->count - 1) * sizeof queue->items[0]);
    --queue->count;
    const PluginItem* item = &queue->current;
    out->type = item->type;
    out->text = item->text;
    out->frame = item->frame_size ? item->frame : NULL;
    out->frame_size = item->frame_size;
    out->layout = item->layout_count ? item->layout : NULL;
    out->layout_count = item->layout_count;
    out->params = item->params_count ? item->params : NULL;
    out->params_count = item->params_count;
}

/* On the client's table surface, in its pixels: the fifteen boxes in three rows
 * of five in the middle of the table, the banner's centre and top above them; the
 * chests meet in the middle and go next to each seat's avatar (own, then the
 * three across the top from the left). */
enum { CHEST_W = 64, CHEST_H = 52, OPEN_W = 72, OPEN_H = 64 };

void plugin_box_info(PluvetBoxInfo* info, int16_t interval, int16_t steps) {
    for (int i = 0; i < PLUVET_BOX_COUNT; ++i) {
        info->box_places[i][0] = 312 + 84 * (i % 5);
        info->box_places[i][1] = 360 + 60 * (i / 5);
    }
    info->fly_point[0] = 512;
    info->fly_point[1] = 420;
    static const int32_t seats[4][2] = {{15, 590}, {95, 22}, {438, 22}, {781, 22}};
    memcpy(info->seat_targets, seats, sizeof seats);
    info->banner_centre[0] = 512;
    info->banner_centre[1] = 300;
    info->effect_timing[0] = interval;
    info->effect_timing[1] = steps;
    info->closed_picture.data = chest_closed_png;
    info->closed_picture.size = chest_closed_png_size;
    info->closed_size[0] = CHEST_W;
    info->closed_size[1] = CHEST_H;
    info->opened_picture.data = chest_open_png;
    info->opened_picture.size = chest_open_png_size;
    info->opened_size[0] = OPEN_W;
    info->opened_size[1] = OPEN_H;
}
