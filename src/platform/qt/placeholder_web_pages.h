// The web pages of the banners on a machine without a browser engine: every page
// asked for is reported as a navigation error (so the banner hides itself), after
// the Navigate call has returned.
#pragma once

#include "platform/platform.h"

#include <QObject>

namespace platform {

class PlaceholderWebPages : public WebPages {
public:
    // The status that the navigation error carries: the page could not be shown.
    static constexpr int kPageNotShown = -1;

    void attach(ui::WebBrowser& area) override;

private:
    // Owner of the queued reports: they are dropped when the loader goes away.
    QObject m_context;
};

} // namespace platform
