#include "shell/start/SessionBusCheck.h"
#include "shell/start/SessionBusStart.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A listening socket at path, as a session bus's; closed with the object.
class Socket {
public:
    explicit Socket(const QByteArray& path) : fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.constData());
        bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
    bool bound = false;

private:
    int fd;
};

void writeProgram(const QString& path, QFileDevice::Permissions permissions) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 1\n");
    file.close();
    ASSERT_TRUE(file.setPermissions(permissions));
}

// The environment variables the check reads, put back as they were.
class KeptEnvironment {
public:
    KeptEnvironment() {
        for (const char* name : Names) {
            kept[name] = qgetenv(name);
            wasSet[name] = qEnvironmentVariableIsSet(name);
        }
    }
    ~KeptEnvironment() {
        for (const char* name : Names) {
            if (wasSet[name]) {
                qputenv(name, kept[name]);
            } else {
                qunsetenv(name);
            }
        }
    }

private:
    static constexpr const char* Names[] = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "PATH"};
    std::map<std::string, QByteArray> kept;
    std::map<std::string, bool> wasSet;
};

// No bus to find: no address, an empty runtime folder and an empty PATH.
void hideTheBus(const QByteArray& emptyFolder) {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", emptyFolder);
    qputenv("PATH", emptyFolder);
}

}  // namespace

TEST(SessionBusCheckTest, ABusIsFoundByAddressRuntimeSocketOrADbusLaunchToStartOne) {
    QTemporaryDir empty, runtime, launch, path, notRunnable;
    const QByteArray emptyFolder = QFile::encodeName(empty.path());
    Socket bus(QFile::encodeName(runtime.path()) + "/bus");
    ASSERT_TRUE(bus.bound);
    writeProgram(launch.path() + "/dbus-launch", QFile::ReadOwner | QFile::ExeOwner);
    writeProgram(path.path() + "/dbus-launch", QFile::ReadOwner | QFile::ExeOwner);
    writeProgram(notRunnable.path() + "/dbus-launch", QFile::ReadOwner | QFile::WriteOwner);
    QFile plainFile(empty.path() + "/bus");
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();

    struct Case {
        const char* what;
        QByteArray address, runtime, path, launchFolder;
        bool found;
    };
    const QByteArray pathList = emptyFolder + ":" + QFile::encodeName(path.path());
    const Case cases[] = {
        {"an address", "unix:path=/run/user/1000/bus", emptyFolder, emptyFolder, emptyFolder, true},
        {"a socket at the runtime folder", "", QFile::encodeName(runtime.path()), emptyFolder, emptyFolder, true},
        {"a file that is no socket there", "", emptyFolder, emptyFolder, emptyFolder, false},
        {"dbus-launch in libdbus's folder", "", emptyFolder, emptyFolder, QFile::encodeName(launch.path()), true},
        {"dbus-launch along PATH", "", emptyFolder, pathList, emptyFolder, true},
        {"a dbus-launch that cannot run", "", emptyFolder, QFile::encodeName(notRunnable.path()), emptyFolder, false},
        {"nothing at all", "", "", "", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SessionBusCheck::busCanBeFound(c.address, c.runtime, c.path, c.launchFolder), c.found) << c.what;
    }
}

TEST(SessionBusCheckTest, WithNoBusToFindTheLookFailsAtOnceUntilTheFirstWindowIsShown) {
    KeptEnvironment kept;
    QTemporaryDir empty;
    const QByteArray emptyFolder = QFile::encodeName(empty.path());
    hideTheBus(emptyFolder);

    SessionBusCheck::begin(emptyFolder);
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray(SessionBusCheck::NoBusAddress));
    SessionBusCheck::end();
    EXPECT_FALSE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"));
}

TEST(SessionBusCheckTest, WithABusToFindTheEnvironmentIsLeftAsItIs) {
    KeptEnvironment kept;
    QTemporaryDir empty, launch;
    const QByteArray emptyFolder = QFile::encodeName(empty.path());
    writeProgram(launch.path() + "/dbus-launch", QFile::ReadOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", emptyFolder);
    qputenv("PATH", emptyFolder);

    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus");
    SessionBusCheck::begin(emptyFolder);
    SessionBusCheck::end();
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray("unix:path=/run/user/1000/bus"));

    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    SessionBusCheck::begin(QFile::encodeName(launch.path()));
    EXPECT_FALSE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"));
    SessionBusCheck::end();
}

// The start looks for the bus on a thread of its own while the check points
// at no bus: the bridge's own ask, once the environment is back, finds that
// look's outcome and starts no search (libdbus's launch of a bus) of its own.
// In a process of its own: the bus, once asked for, is kept for the process.
TEST(SessionBusCheckTest, TheStartsLookForTheBusGoesWhereTheCheckPointed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child leaves by std::exit, out of the scope of its folder, so that
    // its folder and the test main's HOME are removed as in any other case.
    EXPECT_EXIT(
        {
            bool noBusFound = false;
            {
                QTemporaryDir empty;
                const QByteArray emptyFolder = QFile::encodeName(empty.path());
                hideTheBus(emptyFolder);

                SessionBusCheck::begin(emptyFolder);
                SessionBusStart::begin();
                SessionBusStart::finish();
                SessionBusCheck::end();

                const QDBusConnection bus = QDBusConnection::sessionBus();
                std::fprintf(stderr, "%s\n", qPrintable(bus.lastError().message()));
                noBusFound = !bus.isConnected() && bus.lastError().message().contains(QLatin1String("/dev/null"));
            }
            std::exit(noBusFound ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "/dev/null");
}
