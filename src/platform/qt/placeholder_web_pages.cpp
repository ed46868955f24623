#include "platform/qt/placeholder_web_pages.h"

#include "ui/controls.h"

#include <QTimer>

#include <memory>

namespace platform {

void PlaceholderWebPages::attach(ui::WebBrowser& area) {
    // The token lives as long as the area's navigator does, so a report queued for
    // an area that is gone by the time it runs is dropped.
    auto alive = std::make_shared<int>(0);
    area.navigator = [this, &area, alive](const QString& url) {
        std::weak_ptr<int> areaAlive = alive;
        QTimer::singleShot(0, &m_context, [&area, areaAlive, url] {
            if (areaAlive.expired()) return;
            if (area.NavigateError) area.NavigateError(url, kPageNotShown);
        });
    };
}

} // namespace platform
