#include "ui/qt/guard.h"

#include "platform/platform.h"
#include "runtime/runtime.h"

#include <QDebug>

#include <exception>

namespace ui::qt {

void runGuarded(const std::function<void()>& handler, const std::function<void(const QString&)>& onError) {
    QString message;
    try {
        handler();
        return;
    } catch (const rt::RuntimeError& e) {
        message = QStringLiteral("run-time error %1").arg(e.number());
    } catch (const platform::ProgramEnded& e) {
        message = QStringLiteral("program ended (%1)").arg(e.exitCode);
    } catch (const std::exception& e) { message = QString::fromLocal8Bit(e.what()); } catch (...) {
        message = QStringLiteral("unknown error");
    }
    if (onError)
        onError(message);
    else
        qWarning().noquote() << "unhandled error in an event handler:" << message;
}

} // namespace ui::qt
