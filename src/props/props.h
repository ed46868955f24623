// Subsystem 8, the link with the operator's props plug-in.
#pragma once

#include "runtime/runtime.h"
#include "shell/command_frame.h"

#include <memory>

class Client;

namespace props {

// The members of the props plug-in that the client calls.
class Plugin {
public:
    virtual ~Plugin() = default;
    // Takes one raw received frame.
    virtual void Rec_MSG(shell::CommandFrame& frame) = 0;
};

class Props {
public:
    explicit Props(Client& client);

    // -1 unavailable, 0 not loaded, 1 loaded, 2 loaded in treasure-box mode.
    rt::Integer Prop_GameDllState = 0;
    // The plug-in object; its members are called only while Prop_GameDllState > 0.
    std::unique_ptr<Plugin> Prop_Obj;

    // Hands a received frame to the plug-in when it is loaded.
    void Rec_MSG(shell::CommandFrame& frame);

private:
    [[maybe_unused]] Client& m_client;
};

} // namespace props
