// Where the platform tests find their helper program (built beside them).
#pragma once

#include <QCoreApplication>
#include <QString>

inline QString testHelperProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/platform_test_helper");
}
