// The lobby's window as the client finds it through the real lobby link: a local
// endpoint under the lobby's title, in a folder of the test's own, that records
// every message the client sends it. The client's link (platform::QtLobbyLink)
// is made on folder().
#pragma once

#include "platform/lobby_link.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace support {

class RecordingLobbyWindow {
public:
    explicit RecordingLobbyWindow(const QString& title)
        : m_folder(m_dir.path() + QStringLiteral("/link")), m_endpoint(m_folder) {
        m_endpoint.handler = [this](const platform::WindowMessage& m, bool) {
            received.push_back(m);
            return 0;
        };
        m_open = m_endpoint.open(platform::lobby::windowEndpointName(title));
    }

    // False when the endpoint could not be opened.
    bool isOpen() const { return m_open; }
    const QString& folder() const { return m_folder; }
    // The numbers of the messages received, in order.
    std::vector<std::uint32_t> codes() const {
        std::vector<std::uint32_t> out(received.size());
        std::transform(received.begin(), received.end(), out.begin(), [](const auto& m) { return m.msg; });
        return out;
    }

    std::vector<platform::WindowMessage> received;

private:
    QTemporaryDir m_dir;
    QString m_folder;
    platform::LobbyEndpoint m_endpoint;
    bool m_open = false;
};

} // namespace support
