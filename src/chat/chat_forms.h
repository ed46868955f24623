// The chat's windows: the chat history `Talk` and the quick-phrase window `huifu`.
#pragma once

#include "ui/controls.h"
#include "ui/form.h"

namespace chat {

// The chat history window: a framed panel with the list of history lines and a
// strip across the top that closes it.
class TalkForm : public ui::Form {
public:
    explicit TalkForm(const ui::Toolkit& toolkit);
    ui::ListBox Text1;
    ui::Label Label1;
};

// The quick-phrase window: two lists at the same place, one visible at a time.
// Entry k - 1 of a list is phrase number k.
class HuifuForm : public ui::Form {
public:
    explicit HuifuForm(const ui::Toolkit& toolkit);
    ui::ListBox List1;
    ui::ListBox List2;
    ui::Label Label1;
};

} // namespace chat
