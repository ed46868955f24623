// The program folder and the resolution of the paths the client writes the Windows way.
#include "platform/qt_program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using platform::QtProgramFolder;

namespace {

// Sets ORVANE_HOME (or removes it) for the life of the object.
class HomeVariable {
public:
    explicit HomeVariable(const std::optional<QByteArray>& value) {
        if (qEnvironmentVariableIsSet("ORVANE_HOME")) m_saved = qgetenv("ORVANE_HOME");
        if (value)
            qputenv("ORVANE_HOME", *value);
        else
            qunsetenv("ORVANE_HOME");
    }
    ~HomeVariable() {
        if (m_saved)
            qputenv("ORVANE_HOME", *m_saved);
        else
            qunsetenv("ORVANE_HOME");
    }

private:
    std::optional<QByteArray> m_saved;
};

TEST(QtProgramFolderTest, HomeVariableOrTheExecutablesFolder) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString exeFolder = QCoreApplication::applicationDirPath();
    struct Case {
        std::optional<QByteArray> variable;
        QString expected;
    };
    const Case cases[] = {
        {home.path().toLocal8Bit(), home.path()},
        {std::nullopt, exeFolder},
        {QByteArray(), exeFolder}, // set but empty counts as unset
        {QByteArray("relative/home"), QDir::current().absoluteFilePath(QStringLiteral("relative/home"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable.value_or("<unset>").toStdString());
        HomeVariable variable(c.variable);
        EXPECT_EQ(QtProgramFolder().path(), c.expected);
    }
}

TEST(QtProgramFolderTest, WindowsPathsResolveUnderTheFolder) {
    HomeVariable variable(QByteArray("/opt/orvane"));
    const QtProgramFolder folder;
    const struct {
        const char* windowsPath;
        const char* expected;
    } cases[] = {
        {"\\vidiosetting.ini", "/opt/orvane/vidiosetting.ini"},
        {"vidiosetting.ini", "/opt/orvane/vidiosetting.ini"},
        {"\\photo\\1.bmp", "/opt/orvane/photo/1.bmp"},
        {"\\..\\common\\music\\bg.wav", "/opt/orvane/../common/music/bg.wav"},
        {"\\..\\..\\\\plugin\\tolvane.exe", "/opt/orvane/../..//plugin/tolvane.exe"},
        {"\\info.qx", "/opt/orvane/info.qx"},
        {"", "/opt/orvane"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(folder.resolve(QString::fromUtf8(c.windowsPath)), QString::fromUtf8(c.expected)) << c.windowsPath;
    }
}

} // namespace
