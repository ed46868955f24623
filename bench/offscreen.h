// What the benchmarks that show windows share: one application on the offscreen
// platform (unless QT_QPA_PLATFORM names another), and the CPU time of the
// calling thread.
#pragma once

#include <QApplication>

#include <cstdio>
#include <ctime>

namespace bench {

inline QApplication& application() {
    static int argc = 1;
    static char name[] = "orvane_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform warns at every raise of a window; the figures need no such lines.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtWarningMsg || !text.contains(QLatin1String("does not support raise")))
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    // Never destroyed: Qt's own objects go at exit before a static application would.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// CPU time of this thread, in microseconds.
inline double threadCpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

} // namespace bench
