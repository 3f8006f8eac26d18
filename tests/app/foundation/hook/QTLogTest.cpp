/*
 * Checks that each form of the logger's print ends as one Qt debug message with its texts in
 * quotes, and that the producer gives the core one shared logger. A MessageCapture collects what
 * is printed while it is in scope, and the checks read the texts back from it. The producer case
 * sets a process-wide instance and clears it at its end.
 */
#include "app/foundation/hook/QTLog.h"
#include "app/foundation/hook/QTLogProducter.h"
#include "tests/support/qt/MessageCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(QTLogTest, EveryFormIsOneDebugMessageOfQuotedTagAndMessage) {
    const QTLog log;
    std::string tag = "EpubService";
    const std::string constTag = tag;
    std::string message = "open fail";
    const std::string constMessage = message;
    char cMessage[] = "open fail";

    // The spacing is part of what is checked: six spaces between tag and message, five before the
    // number. The number has no quotes.
    const QString plain = R"("EpubService"      "open fail")";
    const QString numbered = R"("EpubService"      "open fail"     -7)";
    const QString alone = R"("open fail")";
    struct Form {
        const char* name;
        std::function<void()> call;
        QString expected;
    };
    // The arguments differ only in constness or in being a char array, so that overload resolution
    // can choose a different print for the same text.
    const Form forms[] = {
        {"const, const", [&] { log.print(constTag, constMessage); }, plain},
        {"plain, plain", [&] { log.print(tag, message); }, plain},
        {"const, plain", [&] { log.print(constTag, message); }, plain},
        {"plain, const", [&] { log.print(tag, constMessage); }, plain},
        {"C string", [&] { log.print(tag, cMessage); }, plain},
        {"C string, number", [&] { log.print(tag, cMessage, -7); }, numbered},
        {"const message, number", [&] { log.print(tag, constMessage, -7); }, numbered},
        {"plain message, number", [&] { log.print(tag, message, -7); }, numbered},
        {"const tag, number", [&] { log.print(constTag, constMessage, -7); }, numbered},
        {"const message alone", [&] { log.print(constMessage); }, alone},
        {"plain message alone", [&] { log.print(message); }, alone},
    };
    for (const Form& form : forms) {
        // A new capture for each form makes the count below that form's own, so a form that
        // printed twice would show.
        MessageCapture capture;
        form.call();
        const auto messages = capture.messages();
        // Stops the test when nothing came, since messages[0] would then be out of range.
        ASSERT_EQ(messages.size(), 1) << form.name;
        EXPECT_EQ(messages[0].text, form.expected) << form.name;
        EXPECT_EQ(messages[0].type, QtDebugMsg) << form.name;
        EXPECT_EQ(messages[0].category, "default") << form.name;
        EXPECT_FALSE(messages[0].hasFile) << form.name;
    }
}

TEST(QTLogTest, TextsAreUtf8AndEscapedByTheDebugStream) {
    const QTLog log;
    MessageCapture capture;
    log.print("Tag", "say \"hi\" \\ now\n");
    log.print("\xE8\xA7\xA3\xE6\x9E\x90");  // two Chinese characters in UTF-8
    const QStringList texts = capture.texts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], R"("Tag"      "say \"hi\" \\ now\n")");
    EXPECT_TRUE(texts[1] == QString::fromUtf8("\"\xE8\xA7\xA3\xE6\x9E\x90\"") || texts[1] == "\"\\u89E3\\u6790\"")
        << texts[1].toStdString();
}

TEST(QTLogTest, TheProducerHandsOutOneLoggerAndInstallsOnce) {
    const QTLogProducter producer;
    EXPECT_EQ(producer.create(), producer.create());
    EXPECT_NE(dynamic_cast<QTLog*>(producer.create()), nullptr);

    QTLogProducter::createProducterInstance();
    LogInstanceProducer* installed = LogInstanceProducer::Instance();
    EXPECT_NE(dynamic_cast<QTLogProducter*>(installed), nullptr);
    AppLogger* logger = installed->create();
    // Unlike QTFSManager::createInstance, a second call keeps the producer already installed, so
    // the pointers taken above stay good.
    QTLogProducter::createProducterInstance();
    EXPECT_EQ(LogInstanceProducer::Instance(), installed);
    EXPECT_EQ(LogInstanceProducer::Instance()->create(), logger);

    MessageCapture capture;
    logger->print("core line");
    EXPECT_EQ(capture.texts(), QStringList{"\"core line\""});
    // Uninstalls the producer so that later tests in the process do not log through Qt.
    LogInstanceProducer::install(nullptr);
}

}  // namespace
