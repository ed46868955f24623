#include "platform/platform.h"

namespace platform {

QString ProgramFolder::resolve(const QString& windowsPath) const {
    QString relative = windowsPath;
    relative.replace(u'\\', u'/');
    while (relative.startsWith(u'/')) relative.remove(0, 1);
    const QString base = path();
    if (relative.isEmpty()) return base;
    return base.endsWith(u'/') ? base + relative : base + u'/' + relative;
}

} // namespace platform
