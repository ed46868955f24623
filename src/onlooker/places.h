// Places shared by the onlooker's draw and claims.
#pragma once

class Client;

namespace ui {
class Image;
}

namespace onlooker {

// Moves m to where the watched-mode draw lays concealed slot `slot` of display
// position `view` (its size is left as it is).
void placeConcealed(Client& client, int view, int slot, ui::Image& m);

} // namespace onlooker
