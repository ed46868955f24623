// The real client started with video on but no usable video library beside it:
// it carries on without video (it connects to the game server, and lives on when
// another player leaves the table) and says so in one line on standard error
// that names the file it looked for.
#include "client_program.h"
#include "protocol/command_catalogue.h"
#include "servers/small_port.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 20000;

// A copy of the program in a folder of its own (a hard link where the file
// system allows), so that the library beside it is the one the test puts there.
bool placeProgram(const QString& to) {
    const QByteArray from = QFile::encodeName(QStringLiteral(ORVANE_CLIENT_PROGRAM));
    if (::link(from.constData(), QFile::encodeName(to).constData()) == 0) return true;
    return QFile::copy(QStringLiteral(ORVANE_CLIENT_PROGRAM), to);
}

struct LibraryCase {
    const char* name;
    const char* copyOf;  // copied beside the program as libocumo.so,
    QByteArray contents; // else these bytes written there when not empty
    const char* reason;  // part of the line on standard error
};

TEST(ClientWithoutVideoLibrary, CarriesOnWithoutVideoAndSaysWhichFile) {
    const LibraryCase cases[] = {
        {"missing", nullptr, {}, "No such file"},
        {"another version", ORVANE_OTHER_VERSION_LIBRARY, {}, "another version"},
        {"not a library", nullptr, QByteArray(4096, '#'), "ELF header"},
    };
    for (const LibraryCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString program = dir.filePath(QStringLiteral("program"));
        const QString run = dir.filePath(QStringLiteral("run"));
        const QString home = dir.filePath(QStringLiteral("home"));
        for (const QString& folder : {program, run, home}) ASSERT_TRUE(QDir().mkpath(folder));
        ::chmod(QFile::encodeName(run).constData(), 0700);
        ASSERT_TRUE(placeProgram(program + QStringLiteral("/orvane")));
        const QString library = program + QStringLiteral("/libocumo.so");
        if (c.copyOf) { ASSERT_TRUE(QFile::copy(QString::fromUtf8(c.copyOf), library)); }
        if (!c.contents.isEmpty()) {
            QFile file(library);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.contents);
        }

        QTcpServer server;
        const quint16 port =
            loopback::listenOnSmallPort([&](quint16 p) { return server.listen(QHostAddress::LocalHost, p); });
        ASSERT_NE(port, 0);

        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
        env.insert(QStringLiteral("ORVANE_HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        client.setProcessEnvironment(env);
        client.start(program + QStringLiteral("/orvane"),
                     {QStringLiteral("alice$t0k$127.0.0.1$%1$Room one$0$").arg(port)});
        ASSERT_TRUE(client.waitForStarted(kWaitMs));

        // With video on by default, the client still logs in to the game server.
        QTcpSocket* connection = app_test::awaitLogin(server, client, kWaitMs);
        ASSERT_TRUE(connection);
        EXPECT_EQ(client.state(), QProcess::Running);

        // Another player leaves: the client ends the video links it has (none) and
        // goes on; the keep-alive it starts then shows it took the frame.
        connection->write(protocol::frameBytes(protocol::server::userLeft(QStringLiteral("bob"))));
        QByteArray received;
        const auto keptAlive = [&] {
            for (qsizetype at = 0; at + protocol::kFrameSize <= received.size(); at += protocol::kFrameSize)
                if (static_cast<rt::Byte>(received[at + protocol::frame_offset::kCmdLow]) == protocol::CmdKeepAlive)
                    return true;
            return false;
        };
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                received += connection->readAll();
                return keptAlive() || client.state() == QProcess::NotRunning;
            },
            kWaitMs));
        EXPECT_TRUE(keptAlive());
        EXPECT_EQ(client.state(), QProcess::Running);

        client.kill();
        client.waitForFinished(kWaitMs);
        const QString err = QString::fromLocal8Bit(client.readAllStandardError());
        const QStringList lines = err.split(u'\n').filter(QStringLiteral("video is off for this run"));
        ASSERT_EQ(lines.size(), 1) << err.toStdString();
        EXPECT_TRUE(lines[0].contains(library)) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QLatin1String(c.reason))) << lines[0].toStdString();
    }
}

} // namespace
