// The application end to end, in real windows, on two devices against the
// stand-in program: device 1 signs up, reads, marks and uploads; device 2 (a
// HOME of its own), after the stand-in restarted on its folder, signs in,
// downloads and finds it all. Each run is this program again, in a process of
// its own, given the stand-in as the run command gives it to the application:
// its address alone. The stand-in answers the sign-up check code over its test
// endpoint, which this test asks for and the run command never does.
#include "tests/e2e/EndToEndRun.h"

#include "shell/start/ApplicationRun.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// The X platform's D-Bus connection is never freed; the font list made at
// start-up is process-lifetime state whose vector the static destructors free
// before LeakSanitizer looks (the application never resets it).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:AppInitService::buildTypeFaces\n";
}

namespace {

QString programPath;

// The stand-in program on its data folder, a child of the test.
class StandIn {
public:
    explicit StandIn(const QString& folder) {
        process.setProgram(QStringLiteral(STANDIN_PROGRAM));
        process.setArguments({"--data", folder, "--test-endpoints"});
        process.start();
        QByteArray printed;
        while (process.waitForReadyRead(60000)) {
            printed += process.readAllStandardOutput();
            const auto match = QRegularExpression("api (http://127\\.0\\.0\\.1:\\d+)/app").match(printed);
            if (match.hasMatch()) {
                root = match.captured(1);
                return;
            }
        }
    }
    ~StandIn() {
        process.terminate();
        if (!process.waitForFinished(30000)) process.kill();
        process.waitForFinished();
    }
    QString root;

private:
    QProcess process;
};

// One run of the application; its output goes to the test's output. The
// stand-in's address is what scripts/run.sh hands the application (--server),
// and all it hands it.
int runApplication(int phase, const QString& root, const QString& home, const QString& state, const QString& shots) {
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(programPath, {"--run", QString::number(phase), "--state", state, "--shots", shots, "--", "--server",
                            root});
    if (!run.waitForFinished(170000)) {
        run.kill();
        run.waitForFinished();
        return -1;
    }
    return run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -2;
}

QString secretKeyOf(const QString& keyFile) {
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("CloudSecretKey=")) return QString::fromUtf8(line.mid(15)).trimmed();
    return {};
}

// The files below the folder whose bytes hold the text.
QStringList filesHolding(const QString& folder, const QByteArray& text) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text)) found << file.fileName();
    }
    return found;
}

// The runs show real windows: an X display, and no other platform asked for.
bool hasDisplay() {
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    return qEnvironmentVariableIsSet("DISPLAY") && (platform.isEmpty() || platform == QLatin1String("xcb"));
}

}  // namespace

TEST(EndToEnd, OneDeviceReadsMarksAndUploadsTheNextDownloadsAndFindsItAll) {
    if (!hasDisplay()) {
        if (qEnvironmentVariableIsSet("LUMENARY_E2E_REQUIRED")) FAIL() << "no X display (run under xvfb-run)";
        GTEST_SKIP() << "needs a display: scripts/test.sh runs it under xvfb-run";
    }
    const QString corpus = qEnvironmentVariable("LUMENARY_CORPUS");
    if (!QFile::exists(corpus + "/live-manual-en.epub") || !QFile::exists(corpus + "/tang300-gbk.txt"))
        GTEST_SKIP() << "corpus missing";

    QTemporaryDir device1;
    QTemporaryDir device2;
    QTemporaryDir work;
    const QString data = work.path() + "/standin";
    const QString state = work.path() + "/state.json";
    // Kept after the test, beside the program.
    const QString shots = QDir::currentPath() + "/e2e-shots";
    QDir(shots).removeRecursively();

    {
        StandIn server(data);
        ASSERT_FALSE(server.root.isEmpty()) << "the stand-in did not start";
        ASSERT_EQ(runApplication(1, server.root, device1.path(), state, shots), 0) << "device 1";
    }
    // The start's first lines come before the log's file is named: they are in it, not on the terminal.
    QFile log(device1.path() + "/.lumenary/Lumenary.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains((" xhtml.temp copy to " + device1.path() + "/.lumenary/xhtml.temp ").toUtf8()));
    {
        StandIn server(data);
        ASSERT_FALSE(server.root.isEmpty()) << "the stand-in did not start again";
        ASSERT_EQ(runApplication(2, server.root, device2.path(), state, shots), 0) << "device 2";
    }

    // What the stand-in keeps: both books, uploaded, one object each, a
    // position for each book read, the two marks.
    auto db = QSqlDatabase::addDatabase("QSQLITE", "standin");
    db.setDatabaseName(data + "/standin.sqlite");
    ASSERT_TRUE(db.open());
    const auto count = [&db](const QString& sql) {
        QSqlQuery query(db);
        return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
    };
    EXPECT_EQ(count("SELECT COUNT(*) FROM books WHERE deleted = 0 AND is_upload = 1"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM objects"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM positions WHERE page_index <> 0"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM marks WHERE deleted = 0"), 2);
    db.close();

    // Neither device ever held the storage kit's secret key: the uploads went
    // up with the tokens the API issued.
    const QString secret = secretKeyOf(data + "/cloudkit.conf");
    ASSERT_FALSE(secret.isEmpty());
    for (const QTemporaryDir* device : {&device1, &device2})
        EXPECT_EQ(filesHolding(device->path(), secret.toUtf8()), QStringList()) << device->path().toStdString();
}

int main(int argc, char** argv) {
    programPath = QString::fromLocal8Bit(argv[0]);
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--run") != 0) continue;
        EndToEndRun::Options options;
        options.phase = std::atoi(argv[i + 1]);
        bool application = false;
        for (int j = 1; j < argc; ++j) {
            const QString value = j + 1 < argc ? QString::fromLocal8Bit(argv[j + 1]) : QString();
            // After "--": the application's own arguments, as the run command gives them.
            if (application) {
                options.arguments << QString::fromLocal8Bit(argv[j]);
                if (!std::strcmp(argv[j], "--server")) options.server = value;
            } else if (!std::strcmp(argv[j], "--")) {
                application = true;
            } else if (!std::strcmp(argv[j], "--state")) {
                options.stateFile = value;
            } else if (!std::strcmp(argv[j], "--shots")) {
                options.shots = value;
            }
        }
        options.corpus = qEnvironmentVariable("LUMENARY_CORPUS");
        // As the program's own main starts it.
        ApplicationRun::prepareEnvironment();
        QApplication app(argc, argv);
        return EndToEndRun::run(app, options);
    }
    // The test itself shows nothing: it starts processes and reads a database.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
