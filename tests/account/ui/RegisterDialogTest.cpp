/*
 * Drives the register dialog in its two modes, registering and resetting a password, through the
 * controls a user would touch. The tests open it with run, fill the form with fillValid and read
 * the outcome from the hub's messages, its loading counts or the last request the server got. A
 * form refused by its own checks must start no loading and send nothing. Fetching a check code
 * takes a separate path: it signals no loading and runs a countdown on its button, which the tests
 * step by hand or leave to its timer.
 */
#include "tests/account/ui/AccountDialogTestSupport.h"

namespace {

using RegisterDialogs = AccountDialogTest;

// Row 0 is the prompt, rows 1 and 3 are blank, row 2 is a heading and row 4 is the first real
// place. Choosing one of rows 1 to 3 must throw the box back to the prompt.
TEST_F(RegisterDialogs, AreaBoxShowsTheTableAndStaysOffRowsThatAreNoPlace) {
    run([&] { ui->showRegisterDialog(); },
        [&] {
            QComboBox* box = ui->getRegisterDialog()->areaBox;
            ASSERT_EQ(box->count(), 265);
            EXPECT_EQ(box->itemText(0), QStringLiteral("点击选择区号"));
            EXPECT_EQ(box->itemText(1), QString());
            EXPECT_EQ(box->itemText(2), QStringLiteral("东亚"));
            EXPECT_EQ(box->itemText(3), QString());
            EXPECT_EQ(box->itemText(4), QStringLiteral("中国 -- 0086"));
            EXPECT_EQ(box->maxVisibleItems(), 30);
            for (int heading : {1, 2, 3}) {
                // Each pass starts from a real place, so ending at 0 shows that the choice falls
                // to the prompt and is not put back to the row chosen before.
                box->setCurrentIndex(4);
                box->setCurrentIndex(heading);
                EXPECT_EQ(box->currentIndex(), 0) << heading;
            }
            box->setCurrentIndex(4);
            EXPECT_EQ(box->currentIndex(), 4);
            // The code is the part of the row text after the dashes: "中国 -- 0086" gives "0086".
            EXPECT_EQ(ui->getRegisterDialog()->areaCode(), QStringLiteral("0086"));
        });
}

// Each row breaks exactly one check, in the order they are made.
TEST_F(RegisterDialogs, ChecksRunInOrderWithTheirMessages) {
    struct Case {
        const char* field;  // the field changed from a valid form
        const char* value;
        const char* registerMessage;
        const char* resetMessage;  // null: the reset form has no such field
    };
    // An empty password also differs from the confirmation, so its row gets the expected message
    // only if the empty check comes before the comparison. The two values with a stray blank show
    // that nothing is trimmed: " 13100000001" fails the format check and "pw-1 " does not match
    // "pw-1".
    const Case cases[] = {
        {"nickName", "", "昵称不能为空!!", nullptr},
        {"phone", "", "手机号不能为空!!", "手机号不能为空!!"},
        {"phone", "12345", "国内手机号格式不正确 !!", "国内手机号格式不正确 !!"},
        {"phone", " 13100000001", "国内手机号格式不正确 !!", "国内手机号格式不正确 !!"},
        {"checkCode", "", "验证码不能为空!!", "验证码不能为空!!"},
        {"password", "", "密码不能为空!!", "密码不能为空!!"},
        {"confirm", "", "确认密码不能为空!!", "确认密码不能为空!!"},
        {"confirm", "pw-1 ", "密码不一致!!", "密码不一致!!"},
    };
    for (bool registerMode : {true, false}) {
        run([&] { ui->showRegisterOrFindPassword(registerMode); },
            [&] {
                RegisterDialog* dialog = ui->getRegisterDialog();
                for (const Case& c : cases) {
                    const char* expected = registerMode ? c.registerMessage : c.resetMessage;
                    // The skip also protects the loop below: in reset mode nickNameEdit is null,
                    // and setText must not be called on it.
                    if (!expected) continue;
                    // Filled anew for each row, because the row before left one field broken.
                    fillValid(dialog, QStringLiteral("13100000001"), QStringLiteral("123456"), QStringLiteral("pw-1"));
                    LineEdit* edits[] = {dialog->nickNameEdit, dialog->phoneEdit, dialog->checkCodeEdit,
                                         dialog->passwordEdit, dialog->confirmEdit};
                    // Runs parallel to edits: the index of a matching name is the index of the
                    // field to change.
                    const char* names[] = {"nickName", "phone", "checkCode", "password", "confirm"};
                    for (int i = 0; i < 5; ++i)
                        if (QByteArray(names[i]) == c.field) edits[i]->setText(QString::fromUtf8(c.value));
                    dialog->submitButton->click();
                    EXPECT_EQ(hub.lastMessage(), QString::fromUtf8(expected)) << registerMode << c.field << c.value;
                }
                // Another area's numbers are digits only.
                fillValid(dialog, QStringLiteral("12a"), QStringLiteral("123456"), QStringLiteral("pw-1"));
                // Away from the prompt row the mainland rule no longer applies, so "12a" brings
                // the general message without 国内.
                dialog->areaBox->setCurrentIndex(rowOf(dialog, QStringLiteral("美国 -- 001")));
                dialog->submitButton->click();
                EXPECT_EQ(hub.lastMessage(), QStringLiteral("手机号格式不正确 !!"));
                EXPECT_TRUE(dialog->isVisible());
            });
    }
    EXPECT_EQ(hub.count(QStringLiteral("startLoading")), 0);
    EXPECT_EQ(requestCount(), 0u);
}

// The first submit without an invitation code warns, the second registers
// (with the prompt row sent as 中国); a new dialog warns again. Reset mode
// never warns.
TEST_F(RegisterDialogs, InvitationWarningOnTheFirstEmptySubmitOfEachOpening) {
    const QString warning = QStringLiteral("确认没有邀请码？\n 有邀请码会赠送您云端存储空间");
    for (int opening = 0; opening < 2; ++opening) {
        run([&] { ui->showRegisterDialog(); },
            [&] {
                RegisterDialog* dialog = ui->getRegisterDialog();
                fillValid(dialog, QStringLiteral("13100000001"), QStringLiteral("000000"), QStringLiteral("pw 1"));
                // Blanks alone count as no invitation code: they bring the warning, and the
                // request later carries an empty string.
                dialog->invitationEdit->setText(QStringLiteral("   "));
                dialog->submitButton->click();
                EXPECT_EQ(hub.lastMessage(), warning);
                // The hub's counts carry over between openings. At the second opening one load is
                // already counted, so the warning must leave it at 1 and the next click make it 2.
                EXPECT_EQ(hub.count(QStringLiteral("startLoading")), opening);
                dialog->submitButton->click();
                EXPECT_EQ(hub.count(QStringLiteral("startLoading")), opening + 1);
                ASSERT_TRUE(waitForStopLoading(opening + 1));
                EXPECT_TRUE(dialog->isVisible());  // the stand-in sent no such code
            });
        EXPECT_EQ(hub.messages().count(warning), opening + 1);
    }
    const QJsonObject param = bodyOf(lastRequest())["param"].toObject();
    EXPECT_EQ(lastRequest().path, "/api/user/v1/register");
    EXPECT_EQ(param["countryCode"].toString(), QStringLiteral("0086"));
    EXPECT_EQ(param["invitationCode"].toString(), QString());
    EXPECT_EQ(param["pwd"].toString(), QStringLiteral("pw 1"));  // as typed
    EXPECT_EQ(param["channel"].toString(), QStringLiteral("123"));
    EXPECT_EQ(hub.lastMessage(), QStringLiteral("请先获取验证码"));

    run([&] { ui->showRegisterOrFindPassword(false); },
        [&] {
            RegisterDialog* dialog = ui->getRegisterDialog();
            fillValid(dialog, QStringLiteral("13100000001"), QStringLiteral("000000"), QStringLiteral("pw-1"));
            dialog->submitButton->click();
            // The two openings above used up loads 1 and 2, so a single submit must bring the
            // third; a warning here would have stopped it.
            ASSERT_TRUE(waitForStopLoading(3));
        });
    EXPECT_EQ(hub.messages().count(warning), 2);
    // A failed reset puts its own text before the server's reason, while a failed registration
    // shows the reason alone.
    EXPECT_EQ(hub.lastMessage(), QStringLiteral("密码找回失败, 原因: 请先获取验证码"));
}

// The check-code button counts 120 steps down and is usable again after them.
TEST_F(RegisterDialogs, CheckCodeCountdownRunsItsStepsAndStartsAgain) {
    ui->setCheckCodeInterval(60000);  // the steps below are driven by hand
    run([&] { ui->showRegisterDialog(); },
        [&] {
            RegisterDialog* dialog = ui->getRegisterDialog();
            dialog->checkCodeButton->click();
            EXPECT_EQ(hub.lastMessage(), QStringLiteral("手机号不能为空!!"));
            // Ten digits beginning with 2 are refused on the spot, so no countdown starts and the
            // button stays enabled.
            dialog->phoneEdit->setText(QStringLiteral("2310000000"));
            dialog->checkCodeButton->click();
            EXPECT_EQ(hub.lastMessage(), QStringLiteral("国内手机号格式不正确 !!"));
            EXPECT_TRUE(dialog->checkCodeButton->isEnabled());

            const QString code = fetchCheckCode(dialog, "13100000002");
            EXPECT_EQ(code.size(), 6);
            EXPECT_EQ(dialog->checkCodeButton->text(), QStringLiteral("120"));
            EXPECT_FALSE(dialog->checkCodeButton->isEnabled());
            EXPECT_TRUE(dialog->countdown->isActive());
            EXPECT_EQ(dialog->countdown->interval(), 60000);
            // 119 calls take the text from 120 down to 1 with the button still locked. The one
            // after the loop is the 120th, which restores the label and stops the timer.
            for (int step = 1; step < 120; ++step) ui->updateCheckCodeButtonText();
            EXPECT_EQ(dialog->checkCodeButton->text(), QStringLiteral("1"));
            EXPECT_FALSE(dialog->checkCodeButton->isEnabled());
            ui->updateCheckCodeButtonText();
            EXPECT_EQ(dialog->checkCodeButton->text(), QStringLiteral("获取验证码"));
            EXPECT_TRUE(dialog->checkCodeButton->isEnabled());
            EXPECT_FALSE(dialog->countdown->isActive());

            // A second code at once: the stand-in refuses, shown while the new countdown runs.
            const int before = hub.messages().size();
            dialog->checkCodeButton->click();
            EXPECT_EQ(dialog->checkCodeButton->text(), QStringLiteral("120"));
            // Fetching a code signals no loading, so the wait watches for a new message instead of
            // a stopLoading call.
            ASSERT_TRUE(waitFor([&] { return hub.messages().size() > before; }));
            EXPECT_EQ(hub.lastMessage(), QStringLiteral("发送过于频繁，请稍后再试"));
            EXPECT_FALSE(dialog->checkCodeButton->isEnabled());
        });
    const QJsonObject param = bodyOf(lastRequest())["param"].toObject();
    EXPECT_EQ(param["countryCode"].toString(), QStringLiteral("0086"));  // the prompt row
    EXPECT_EQ(hub.count(QStringLiteral("startLoading")), 0);
}

// At 1 ms a step the timer itself runs through all 120 steps, and the button becoming enabled
// again marks the end. The area code chosen here contains a hyphen of its own and must reach the
// server whole, as 00599-9.
TEST_F(RegisterDialogs, TheTimerDrivesTheCountdownAtTheInjectedPace) {
    ui->setCheckCodeInterval(1);
    run([&] { ui->showRegisterDialog(); },
        [&] {
            RegisterDialog* dialog = ui->getRegisterDialog();
            dialog->areaBox->setCurrentIndex(rowOf(dialog, QStringLiteral("库拉索 -- 00599-9")));
            dialog->phoneEdit->setText(QStringLiteral("5551234"));
            dialog->checkCodeButton->click();
            EXPECT_FALSE(dialog->checkCodeButton->isEnabled());
            ASSERT_TRUE(waitFor([&] { return dialog->checkCodeButton->isEnabled(); }));
            EXPECT_EQ(dialog->checkCodeButton->text(), QStringLiteral("获取验证码"));
            EXPECT_EQ(dialog->remainingSeconds, 0);
            // The countdown does not depend on the server's answer, so the arrival of the code is
            // awaited separately before the last request is read.
            ASSERT_TRUE(waitFor([&] { return server->smsCode("5551234").has_value(); }));
        });
    EXPECT_EQ(bodyOf(lastRequest())["param"].toObject()["countryCode"].toString(), QStringLiteral("00599-9"));
}

}  // namespace
