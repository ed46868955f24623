// The client: one object that owns the state of every subsystem, the forms and
// the platform services it was built on. Subsystems reach each other through it.
#pragma once

#include "chat/chat.h"
#include "dispatch/dispatch.h"
#include "input/input.h"
#include "onlooker/onlooker.h"
#include "platform/platform.h"
#include "props/props.h"
#include "results/results.h"
#include "shell/exit_form.h"
#include "shell/main_form.h"
#include "shell/other_exit_form.h"
#include "shell/reconnect_form.h"
#include "shell/shell.h"
#include "table/table.h"
#include "video/video.h"

class Client {
    // First, so that every subsystem can use the services while it is built.
    platform::Services m_services;

public:
    explicit Client(const platform::Services& services);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    const platform::Services& services() const { return m_services; }

    // Subsystems, each in its own folder under src/; each holds its module state
    // under the system's names.
    shell::Shell shell;
    table::Table table;
    dispatch::Dispatcher dispatch;
    input::Input input;
    chat::Chat chat;
    props::Props props;
    results::Results results;
    video::VideoChat video;
    onlooker::Onlooker onlooker;

    // Forms, built after the subsystems whose state their handlers use.
    shell::MainForm MainForm;
    // The hidden retry window of a lost connection, loaded by the watchdog.
    ui::FormSlot<shell::ReconnectForm> frmReconnect;
    // The notice that the game at the table ended, filled and shown by the dispatcher.
    ui::FormSlot<shell::OtherExitForm> frmOtherExit;
    // The player's confirmation to leave the table (Shell::ShowExitDialog opens it).
    ui::FormSlot<shell::ExitForm> frmExit;
};
