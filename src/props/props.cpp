#include "props/props.h"

namespace props {

Props::Props(Client& client) : m_client(client) {}

void Props::Rec_MSG(shell::CommandFrame& frame) {
    if (Prop_GameDllState > 0 && Prop_Obj) Prop_Obj->Rec_MSG(frame);
}

} // namespace props
