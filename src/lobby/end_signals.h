// SIGINT, SIGTERM and SIGHUP (the terminal closed) end a program of ours in order: its event loop quits, and
// what it started is ended by the objects that own it as they go.
#pragma once

class QCoreApplication;

namespace lobbyapp {

void quitOnEndSignals(QCoreApplication& app);

} // namespace lobbyapp
