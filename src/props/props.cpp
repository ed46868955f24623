#include "props/props.h"

namespace props {

Props::Props(Client& client) : m_client(client) {}

void Props::Rec_MSG(shell::CommandFrame& frame) {
    if (Prop_GameDllState > 0 && Prop_Obj) Prop_Obj->Rec_MSG(frame);
}

void Props::ExitProps(rt::Integer how) {
    // Completed by the props link's own work (its timer and the treasure-box pictures).
    if (Prop_GameDllState <= 0) return;
    if (Prop_Obj) Prop_Obj->InitExit(how);
    Prop_GameDllState = 0;
    Prop_Obj.reset();
}

} // namespace props
