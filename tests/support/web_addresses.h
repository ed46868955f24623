// Addresses that the banners' page loader refuses whether or not a page was shown
// before: not http or https, no host, or longer than the engine loads.
#pragma once

#include "platform/qt/qt_web_pages.h"

#include <QStringList>

namespace support {

inline QStringList refusedWebAddresses() {
    return {QStringLiteral("file:///etc/passwd"),
            QStringLiteral("javascript:alert(1)"),
            QStringLiteral("ftp://127.0.0.1/advert"),
            QStringLiteral("data:text/html,<b>x</b>"),
            QStringLiteral("not an address"),
            QStringLiteral("http://"),
            QStringLiteral("http:///x"),
            QStringLiteral("https:///127.0.0.1/advert"),
            QStringLiteral("http://127.0.0.1/") + QString(platform::QtWebPages::kMaxAddressBytes, u'a'),
            QString()};
}

} // namespace support
