/* What the demo table and the demo props plug-in (tools/demo_plugin) say to each
 * other in the props frames, whose contents the client hands on unread. C and
 * C++ both include it.
 *
 * The table's props score frame (command 46) names in value(0) whether the hand
 * was won or drawn: a won hand's sheet takes each props line's last eight
 * characters as its colour, a drawn hand's sheet shows the line whole.
 *
 * The plug-in's props message (command 45, the player's seat bit) is its greeting
 * (value(0) 0) or, once per hand after the score frame, the hand's settlement
 * (value(0) 1): each seat's coin change as the plug-in gives it to the client, a
 * signed 32-bit big-endian number at byte 16 + 4 × seat index. The table puts the
 * changes into its accounts, so the next profiles it sends carry them. */
#ifndef ORVANE_DEMO_PROPS_H
#define ORVANE_DEMO_PROPS_H

enum {
    DEMO_PROPS_HAND_WON = 1,
    DEMO_PROPS_HAND_DRAWN = 2,
    DEMO_PROPS_GREETING = 0,
    DEMO_PROPS_SETTLEMENT = 1,
    DEMO_PROPS_AMOUNTS = 16,
    /* The largest coin change of one seat in one settlement that the table takes. */
    DEMO_PROPS_LARGEST_AMOUNT = 1000
};

#endif
