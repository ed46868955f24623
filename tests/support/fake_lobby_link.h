// A lobby link that records what the client does to the lobby window and lets
// the test deliver lobby messages to the client.
#pragma once

#include "platform/lobby_link.h"

#include <QSet>
#include <QString>

#include <vector>

namespace fakes {

class FakeLobbyLink : public platform::LobbyLink {
public:
    // One thing the client did to a lobby window that exists.
    struct Call {
        enum Kind { Restore, Minimize, Post } kind;
        QString title;
        platform::WindowMessage message;
        bool operator==(const Call&) const = default;
    };

    bool findWindow(const QString& title) override {
        ++lookups;
        return windows.contains(title);
    }
    bool restore(const QString& title) override { return record({Call::Restore, title, {}}); }
    bool minimize(const QString& title) override { return record({Call::Minimize, title, {}}); }
    bool post(const QString& title, const platform::WindowMessage& message) override {
        return record({Call::Post, title, message});
    }
    bool listen() override {
        listening = true;
        return true;
    }

    // Test side: the lobby sends a message to the client's window.
    std::int32_t deliver(std::uint32_t msg, std::uint32_t wParam = 0, std::uint32_t lParam = 0) {
        return onMessage ? onMessage({msg, wParam, lParam}) : 0;
    }
    // The messages posted to the lobby, in order.
    std::vector<std::uint32_t> posted() const {
        std::vector<std::uint32_t> out;
        for (const Call& c : calls)
            if (c.kind == Call::Post) out.push_back(c.message.msg);
        return out;
    }

    QSet<QString> windows; // titles of the lobby windows that exist
    std::vector<Call> calls;
    int lookups = 0;
    bool listening = false;

private:
    bool record(const Call& call) {
        ++lookups;
        if (!windows.contains(call.title)) return false;
        calls.push_back(call);
        return true;
    }
};

} // namespace fakes
