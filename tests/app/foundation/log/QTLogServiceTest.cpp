/*
 * Sends messages through Qt's logging calls and reads the resulting file back from a temporary
 * directory, checking text, order, encoding and permissions. A test names the file by building a
 * QTLogService, routes messages to it with installLog() or, while no file is named,
 * holdUntilStarted(), and then logs. The fixture's lines() and messageOf() take the file apart
 * again. The message handler and LogFilePath belong to the whole process, so what one test leaves
 * there reaches the next unless it is reset.
 */
#include "app/foundation/log/QTLogService.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

// "time: " has 6 characters and the stamp 19, so the part that does not depend on the time starts
// at 25. The message is captured without the space that closes each line.
const QRegularExpression kLine(QStringLiteral("^time: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\| msg: (.*) $"));

class QTLogServiceTest : public ::testing::Test {
protected:
    // Runs before dir is removed, so no later message goes to a handler that writes there.
    void TearDown() override { qInstallMessageHandler(nullptr); }

    QString path() const { return dir.filePath(QStringLiteral("Lumenary.log")); }
    // A file that cannot be opened reads as empty, so a missing log shows up as a wrong line
    // count. Without the Text flag the CR LF pairs arrive unchanged.
    QByteArray contents() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The lines of the file without their CR LF; fails on a line not ended by one.
    QStringList lines() const {
        // Splitting "a\r\nb\r\n" gives "a", "b" and an empty piece after the last CR LF, which is
        // removed. An empty file splits into one empty piece and so gives no lines.
        const QByteArray bytes = contents();
        EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n"));
        QStringList result = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
        result.removeLast();
        return result;
    }
    // The message part of a line, checking the line's form.
    static QString messageOf(const QString& line) {
        const auto match = kLine.match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        return match.captured(1);
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(QTLogServiceTest, EveryMessageBecomesOneLineInTheFixedForm) {
    // Logged while Qt's default handler is still in place; the last check makes sure it stayed out
    // of the file.
    qDebug() << "before install";
    QTLogService service(path());
    EXPECT_EQ(QTLogService::LogFilePath, path());
    service.installLog();

    qDebug().noquote() << "same text";
    qWarning().noquote() << "same text";
    qInfo("%s", "info line");
    qCritical("critical line");
    qDebug().noquote() << "";
    // Text with place markers would be changed if the line were put together by chained
    // QString::arg() calls.
    qDebug().noquote() << "keeps %1 and %2 as they are";
    // The message ends at the NUL. Without noquote() QDebug would quote the string and escape that
    // character.
    qDebug().noquote() << QStringLiteral("cut here") + QChar(0) + QStringLiteral("not written");
    qDebug().noquote() << QStringLiteral("中文日志");

    const QStringList written = lines();
    ASSERT_EQ(written.size(), 8) << contents().toStdString();
    const QStringList expected = {
        QStringLiteral("same text"), QStringLiteral("same text"), QStringLiteral("info line"),
        QStringLiteral("critical line"), QString(), QStringLiteral("keeps %1 and %2 as they are"),
        QStringLiteral("cut here"), QStringLiteral("中文日志"),
    };
    for (int i = 0; i < written.size(); ++i) EXPECT_EQ(messageOf(written[i]), expected[i]) << "line " << i;
    // A debug and a warning of the same text differ at most in the time.
    EXPECT_EQ(written[0].mid(25), written[1].mid(25));
    // An empty message leaves two spaces at the end, the one after the colon and the closing one:
    // 9 characters with " | msg:".
    EXPECT_EQ(written[4].right(9), QStringLiteral(" | msg:  "));
    EXPECT_FALSE(contents().contains("before install"));
}

// The program's first messages come before its start-up job names the file:
// they open the file instead of reaching the terminal, as many as are kept.
TEST_F(QTLogServiceTest, MessagesBeforeTheFileIsNamedOpenItAndNeverReachTheTerminal) {
    // The path is static and may still hold an earlier test's file.
    QTLogService::LogFilePath.clear();
    testing::internal::CaptureStderr();
    QTLogService::holdUntilStarted();
    // Five more than are kept: the first HeldLines messages survive and the last five are dropped.
    // The service below gets no installLog(), as the holding handler is already in place.
    for (int i = 0; i < QTLogService::HeldLines + 5; ++i) qDebug().noquote() << "held" << i;
    QTLogService service(path());
    qWarning().noquote() << "after";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    const QStringList written = lines();
    ASSERT_EQ(written.size(), QTLogService::HeldLines + 1) << contents().toStdString();
    for (int i = 0; i < QTLogService::HeldLines; ++i)
        ASSERT_EQ(messageOf(written[i]), QStringLiteral("held %1").arg(i));
    EXPECT_EQ(messageOf(written.last()), QStringLiteral("after"));
}

TEST_F(QTLogServiceTest, LinesAreUtf8WhateverTheLocaleEncoding) {
    QTextCodec* previous = QTextCodec::codecForLocale();
    // Latin-1 has é but no Chinese characters, so a line that went through the locale's encoding
    // would lose them.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    QTLogService service(path());
    service.installLog();
    qDebug().noquote() << QStringLiteral("默认分类 é");
    QTextCodec::setCodecForLocale(previous);
    EXPECT_TRUE(contents().endsWith(QStringLiteral("| msg: 默认分类 é \r\n").toUtf8())) << contents().toStdString();
}

TEST_F(QTLogServiceTest, FileIsUserOnly) {
    QTLogService service(path());
    service.installLog();
    qDebug() << "x";
    // Every permission bit except the owner's; none of them may be set.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(path()).permissions() & others, QFile::Permissions());
}

TEST_F(QTLogServiceTest, ThreadsWriteWholeLinesOnly) {
    QTLogService service(path());
    service.installLog();
    constexpr int kThreads = 4;
    constexpr int kMessages = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kMessages; ++i)
                qDebug().noquote() << QStringLiteral("thread %1 message %2 ").arg(t).arg(i) + QString(40, QChar('x'));
        });
    for (auto& thread : threads) thread.join();

    // Read only after all threads are joined, when 4 * 500 = 2000 lines must be there.
    const QStringList written = lines();
    ASSERT_EQ(written.size(), kThreads * kMessages);
    // The number each thread's next line must carry. Threads may interleave freely, but the lines
    // of one thread must keep their order.
    std::vector<int> next(kThreads, 0);
    for (const QString& line : written) {
        const QString message = messageOf(line);
        const QStringList parts = message.split(QLatin1Char(' '));
        ASSERT_EQ(parts.size(), 5) << message.toStdString();
        const int t = parts[1].toInt();
        ASSERT_EQ(parts[3].toInt(), next[t]) << "thread " << t;
        ++next[t];
        ASSERT_EQ(parts[4], QString(40, QChar('x')));
    }
}

TEST_F(QTLogServiceTest, UnopenableLogDropsMessagesWithoutHanging) {
    // Three ways to fail: a folder that does not exist, an empty path, and a path that is itself a
    // directory.
    for (const QString& bad : {dir.filePath(QStringLiteral("missing/folder/Lumenary.log")), QString(), dir.path()}) {
        QTLogService service(bad);
        service.installLog();
        // A hang would be the handler waiting for its own lock.
        auto done = std::async(std::launch::async, [] {
            for (int i = 0; i < 20; ++i) qWarning() << "dropped" << i;
            return true;
        });
        ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready) << bad.toStdString();
        EXPECT_TRUE(done.get());
    }
    // The service must not create the missing folder to get its file open.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}
