#include "platform/qt_terminator.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace platform {

void QtTerminator::atEnd(std::function<void()> work) { m_atEnd.push_back(std::move(work)); }

void QtTerminator::end(int exitCode) {
    // Leaving at once means the event loop never unwinds; an exception from the
    // last work must not keep the program alive.
    for (auto& work : m_atEnd) {
        try {
            work();
        } catch (...) {}
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

void QtTerminator::fail(const QString& why) {
    announce(why);
    end(1);
}

void QtTerminator::announce(const QString& why) {
    // One line: a line break inside the reason would start a second one.
    QString line = why;
    line.replace(u'\n', u' ').replace(u'\r', u' ');
    std::fprintf(stderr, "orvane: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace platform
