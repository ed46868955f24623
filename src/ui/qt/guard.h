// Runs a handler from the event loop so that nothing it throws reaches Qt.
#pragma once

#include <QString>

#include <functional>

namespace ui::qt {

void runGuarded(const std::function<void()>& handler, const std::function<void(const QString&)>& onError);

} // namespace ui::qt
