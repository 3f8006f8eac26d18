/*
 * Answers the account calls of the API from the database. addRoutes() ties each path to a handler,
 * which reads its parameters from the ApiCall, throws an ApiError to refuse and otherwise returns
 * the reply's data. Sign-up runs from tempToken() over sendSms() to registerUser(), and a password
 * reset ends in findPassword() instead; both spend the check code through useSmsCode(). The
 * handlers share the tokens table, where issueToken() stores hashes, and the failures table, which
 * limits wrong codes and wrong passwords per phone.
 */
#include "standin/Accounts.h"

#include "standin/ApiCodes.h"
#include "standin/ApiError.h"
#include "standin/Context.h"
#include "standin/Crypto.h"
#include "standin/JsonWriter.h"
#include "standin/Storage.h"

#include <cstdio>

namespace standin {

namespace {

const char* const kDefaultCategory = "默认分类";

// True for an empty text, so callers check the length themselves.
bool allDigits(const std::string& text) {
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The client's own rules: a mainland number is 1 and ten digits; any other
// area takes digits. Empty is refused here, the client's dialog does too.
void checkPhone(const std::string& country, const std::string& phone) {
    // Both spellings of the mainland code are taken. The length is tested first, so phone[0] is
    // read only when it exists.
    if (country == "0086" || country == "00086") {
        if (phone.size() != 11 || phone[0] != '1' || !allDigits(phone))
            throw ApiError(api::BadInput, "国内手机号格式不正确");
    } else if (phone.empty() || phone.size() > 20 || !allDigits(phone)) {
        throw ApiError(api::BadInput, "手机号格式不正确");
    }
}

void checkNewPassword(const std::string& password, const std::string& confirmation) {
    if (password.empty()) throw ApiError(api::BadInput, "密码不能为空");
    // Counts bytes, not characters: 42 three-byte characters (126) pass, 43 (129) don't.
    if (password.size() > 128) throw ApiError(api::BadInput, "密码过长");
    if (password != confirmation) throw ApiError(api::BadInput, "两次输入的密码不一致");
}

std::string invitation() {
    // I, O, 0 and 1 are left out as easily confused, which leaves 32 characters; sizeof also
    // counts the terminator, hence the - 1 below.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string code;
    for (int i = 0; i < 6; ++i) code += alphabet[crypto::randomBelow(sizeof alphabet - 1)];
    return code;
}

}  // namespace

Accounts::Accounts(Context& context) : context(context) {}

void Accounts::addRoutes(ApiRoutes& routes) {
    const auto route = [&](const char* path, ApiReply (Accounts::*handler)(ApiCall&)) {
        // The stored function holds this object's address, so the Accounts must outlive the route
        // table.
        routes[path] = [this, handler](ApiCall& call) { return (this->*handler)(call); };
    };
    route("/api/token/v1/temp", &Accounts::tempToken);
    route("/api/sms/v1/sendrigstersms", &Accounts::sendSms);
    route("/api/user/v1/register", &Accounts::registerUser);
    route("/api/user/v1/login", &Accounts::login);
    route("/api/user/findPwd", &Accounts::findPassword);
    route("/api/user/logout", &Accounts::logout);
    route("/api/user/v1/info", &Accounts::info);
    route("/api/user/v1/dailyClick", &Accounts::dailyClick);
    route("/api/feedback/v1/add", &Accounts::feedback);
    route("/api/user/getInviCode", &Accounts::invitationCode);
}

// The iteration count isn't stored with the user, so a stored hash can be matched only while the
// option keeps the value it was made with.
std::string Accounts::passwordHash(const std::string& password, const std::string& salt) const {
    return crypto::pbkdf2(password, salt, context.options.passwordIterations);
}

// The caller gets the one readable copy of the token; later lookups hash what the client sends and
// compare that with the row.
std::string Accounts::issueToken(std::int64_t uid, const char* kind) {
    const std::string token = crypto::randomHex(16);
    Database::Statement insert(context.db, "INSERT INTO tokens(hash, user_id, kind, created) VALUES(?, ?, ?, ?)");
    insert.bind(1, crypto::sha256Hex(token)).bind(2, uid).bind(3, std::string(kind)).bind(4, context.now()).run();
    return token;
}

bool Accounts::userExists(std::int64_t uid) {
    Database::Statement query(context.db, "SELECT 1 FROM users WHERE id = ?");
    query.bind(1, uid);
    return query.step();
}

SeededUser Accounts::createUser(const std::string& phone, const std::string& password, const std::string& nickName) {
    Database::Statement taken(context.db, "SELECT 1 FROM users WHERE phone = ?");
    taken.bind(1, phone);
    if (taken.step()) throw ApiError(api::PhoneTaken, "手机号已注册");

    const std::string salt = crypto::randomHex(16);
    // The user, the default category and the first token are committed together, so no account is
    // left without its category.
    Database::Transaction transaction(context.db);
    Database::Statement insert(context.db,
                               "INSERT INTO users(phone, nick, salt, hash, invitation, total_size, created) "
                               "VALUES(?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, phone).bind(2, nickName).bind(3, salt).bind(4, passwordHash(password, salt));
    insert.bind(5, invitation()).bind(6, context.options.defaultTotalSize).bind(7, context.now()).run();
    SeededUser user;
    // Read before the category is inserted, as that insert would put its own id in this place.
    user.uid = context.db.lastInsertId();
    user.phone = phone;
    const std::int64_t time = context.nextChange(user.uid);
    Database::Statement category(context.db,
                                 "INSERT INTO categories(user_id, parent_id, name, is_default, created, changed) "
                                 "VALUES(?, -1, ?, 1, ?, ?)");
    category.bind(1, user.uid).bind(2, std::string(kDefaultCategory)).bind(3, time).bind(4, time).run();
    user.token = issueToken(user.uid, "user");
    transaction.commit();
    return user;
}

// Gives the pending code as stored, without looking at its age or its tries; useSmsCode() does
// that.
std::optional<std::string> Accounts::smsCode(const std::string& phone) {
    Database::Statement query(context.db, "SELECT code FROM sms WHERE phone = ?");
    query.bind(1, phone);
    if (!query.step()) return std::nullopt;
    return query.text(0);
}

// The limits are tested before the code is compared, so once one is reached even the right code is
// refused.
void Accounts::useSmsCode(const std::string& phone, const std::string& code) {
    Database::Statement query(context.db, "SELECT code, sent, tries FROM sms WHERE phone = ?");
    query.bind(1, phone);
    if (!query.step()) throw ApiError(api::WrongSmsCode, "请先获取验证码");
    const std::string expected = query.text(0);
    const std::int64_t sent = query.integer(1);
    const std::int64_t tries = query.integer(2);
    // A code exactly five minutes old (300000 ms) still passes.
    if (context.now() - sent > SmsValidMs) throw ApiError(api::SmsExpired, "验证码已失效，请重新获取");
    if (tries >= SmsTries) throw ApiError(api::TooManyTries, "验证码错误次数过多，请重新获取");
    // A new code each minute would otherwise give a guesser five more tries.
    if (failures("sms", phone, SmsDayMs) >= SmsDailyTries)
        throw ApiError(api::TooManyTries, "验证码错误次数过多，请明天再试");
    if (!crypto::equalConstantTime(expected, code)) {
        // Two counts go up: the one in the sms row starts again with each new code, the one in
        // failures doesn't. Five wrong tries on each of four codes make 20 and reach the day's
        // limit. The callers open their transaction only after this call, so the counts don't
        // depend on its commit.
        Database::Statement count(context.db, "UPDATE sms SET tries = tries + 1 WHERE phone = ?");
        count.bind(1, phone).run();
        countFailure("sms", phone, SmsDayMs);
        throw ApiError(api::WrongSmsCode, "验证码错误");
    }
    // The code is spent here even if the caller then refuses, for instance because the phone is
    // already registered.
    Database::Statement used(context.db, "DELETE FROM sms WHERE phone = ?");
    used.bind(1, phone).run();
}

// The window is fixed by its first wrong try and doesn't slide: with a one-hour window begun at
// 10:00, tries at 10:30 and 10:59 all stop counting at 11:00.
int Accounts::failures(const char* kind, const std::string& phone, std::int64_t windowMs) {
    Database::Statement query(context.db, "SELECT first, count FROM failures WHERE kind = ? AND phone = ?");
    query.bind(1, std::string(kind)).bind(2, phone);
    if (!query.step() || context.now() - query.integer(0) >= windowMs) return 0;
    return static_cast<int>(query.integer(1));
}

void Accounts::countFailure(const char* kind, const std::string& phone, std::int64_t windowMs) {
    // Rows whose window has passed go first: the table holds one window's guesses.
    Database::Statement stale(context.db, "DELETE FROM failures WHERE kind = ? AND first <= ?");
    // The bound matches failures(): a row that counts as 0 there is deleted here, so the next
    // wrong try begins a new window. The kind must be part of the condition because each kind has
    // its own window length.
    stale.bind(1, std::string(kind)).bind(2, context.now() - windowMs).run();
    // Starts a row at 0 only if the phone has none; an existing row keeps its first time, which
    // the window is measured from.
    Database::Statement insert(context.db,
                               "INSERT OR IGNORE INTO failures(kind, phone, first, count) VALUES(?, ?, ?, 0)");
    insert.bind(1, std::string(kind)).bind(2, phone).bind(3, context.now()).run();
    Database::Statement count(context.db, "UPDATE failures SET count = count + 1 WHERE kind = ? AND phone = ?");
    count.bind(1, std::string(kind)).bind(2, phone).run();
}

void Accounts::clearFailures(const char* kind, const std::string& phone) {
    Database::Statement clear(context.db, "DELETE FROM failures WHERE kind = ? AND phone = ?");
    clear.bind(1, std::string(kind)).bind(2, phone).run();
}

// The uid must be that of an existing user, since the result of the step isn't tested.
// Registration and sign-in share this reply.
std::string Accounts::signInReply(std::int64_t uid, const std::string& token) {
    Database::Statement query(context.db, "SELECT nick, phone, invitation FROM users WHERE id = ?");
    query.bind(1, uid);
    query.step();
    JsonWriter json;
    json.beginObject().key("uid").value(uid).key("nickName").value(query.text(0));
    json.key("phone").value(query.text(1)).key("token").value(token);
    json.key("invitationCode").value(query.text(2)).endObject();
    return json.text();
}

ApiReply Accounts::tempToken(ApiCall&) {
    // Temporary tokens belong to no user (id 0); they only open the SMS request
    // and are dropped once they could no longer.
    Database::Statement stale(context.db, "DELETE FROM tokens WHERE kind = 'temp' AND created < ?");
    // Agrees with the test in sendSms(): a token exactly ten minutes old is kept here and still
    // accepted there.
    stale.bind(1, context.now() - TempTokenValidMs).run();
    return {JsonWriter::quote(issueToken(0, "temp")), {}};
}

ApiReply Accounts::sendSms(ApiCall& call) {
    Database::Statement temp(context.db, "SELECT created FROM tokens WHERE hash = ? AND kind = 'temp'");
    temp.bind(1, crypto::sha256Hex(call.token()));
    // The row's time is read only after step() has found a row, so the order of these tests
    // matters.
    if (call.token().empty() || !temp.step() || context.now() - temp.integer(0) > TempTokenValidMs)
        throw ApiError(api::SignedOut, "登录已失效，请重新获取验证码");
    const std::string phone = call.text("phone");
    checkPhone(call.text("countryCode"), phone);

    Database::Statement last(context.db, "SELECT sent FROM sms WHERE phone = ?");
    last.bind(1, phone);
    // The time of the last code is kept per phone, so asking with a fresh temporary token doesn't
    // shorten the wait.
    if (last.step() && context.now() - last.integer(0) < SmsIntervalMs)
        throw ApiError(api::TooOften, "发送过于频繁，请稍后再试");

    char code[8];
    // Padded with zeros to six digits, so 42 becomes "000042"; with the terminator that takes
    // seven of the eight bytes.
    std::snprintf(code, sizeof code, "%06u", crypto::randomBelow(1000000));
    // Replaces the phone's earlier code, which stops working at once, and sets the tries back to
    // 0.
    Database::Statement store(context.db, "INSERT OR REPLACE INTO sms(phone, code, sent, tries) VALUES(?, ?, ?, 0)");
    store.bind(1, phone).bind(2, std::string(code)).bind(3, context.now()).run();
    // No SMS leaves this server, so the person at the machine reads the code
    // where only the server's owner can: its log file, not its output.
    if (context.options.logCheckCodes) context.logPrivately("SMS check code for " + phone + ": " + code);
    return {};
}

ApiReply Accounts::registerUser(ApiCall& call) {
    const std::string phone = call.text("phone");
    const std::string password = call.text("pwd");
    // Malformed input is refused before the check code is looked at, so a mistyped confirmation
    // doesn't spend the code.
    checkPhone(call.text("countryCode"), phone);
    checkNewPassword(password, call.text("confirmPwd"));
    std::string nick = call.has("nickName") ? call.text("nickName") : std::string();
    // The default name ends in the last four digits: a phone ending in 5678 gives "用户5678". A
    // phone of four digits or fewer is used whole.
    if (nick.empty()) nick = "用户" + phone.substr(phone.size() > 4 ? phone.size() - 4 : 0);
    // The code first: that the phone is taken is told only to its holder.
    useSmsCode(phone, call.text("smsCode"));
    const SeededUser user = createUser(phone, password, nick);
    context.log("registered user " + std::to_string(user.uid));
    return {signInReply(user.uid, user.token), {}};
}

ApiReply Accounts::login(ApiCall& call) {
    const std::string phone = call.text("phone");
    const std::string password = call.text("pwd");
    // Tested before any hashing; while the limit holds, the right password is refused too.
    if (failures("sign-in", phone, SignInWindowMs) >= SignInTries)
        throw ApiError(api::TooManySignIns, "密码错误次数过多，请稍后再试");
    Database::Statement query(context.db, "SELECT id, salt, hash FROM users WHERE phone = ?");
    query.bind(1, phone);
    const bool known = query.step();
    // An unknown phone costs the same hashing, so the answer comes no sooner.
    const std::string hash = passwordHash(password, known ? query.text(1) : std::string(16, '0'));
    // For an unknown phone the first test decides, so the hash column is read only when there is a
    // row.
    if (!known || !crypto::equalConstantTime(hash, query.text(2))) {
        countFailure("sign-in", phone, SignInWindowMs);
        throw ApiError(api::WrongLogin, "手机号或密码错误");
    }
    const std::int64_t uid = query.integer(0);
    // A successful sign-in wipes the count, so only wrong tries since the last success add up.
    clearFailures("sign-in", phone);
    return {signInReply(uid, issueToken(uid, "user")), {}};
}

ApiReply Accounts::findPassword(ApiCall& call) {
    const std::string phone = call.text("phone");
    const std::string password = call.text("pwd");
    // The phone's form isn't checked here, because useSmsCode() refuses a phone that has no
    // pending code.
    checkNewPassword(password, call.text("confirmPwd"));
    // The code first: whether the phone has an account is told only to its holder.
    useSmsCode(phone, call.text("smsCode"));
    Database::Statement query(context.db, "SELECT id FROM users WHERE phone = ?");
    query.bind(1, phone);
    if (!query.step()) throw ApiError(api::NotFound, "手机号未注册");
    const std::int64_t uid = query.integer(0);
    const std::string salt = crypto::randomHex(16);
    // The new hash, the ended sessions and the cleared count take effect together.
    Database::Transaction transaction(context.db);
    Database::Statement update(context.db, "UPDATE users SET salt = ?, hash = ? WHERE id = ?");
    update.bind(1, salt).bind(2, passwordHash(password, salt)).bind(3, uid).run();
    // A new password ends every session signed in with the old one.
    Database::Statement end(context.db, "UPDATE tokens SET ended = 1 WHERE user_id = ? AND kind <> 'temp'");
    end.bind(1, uid).run();
    // The holder of the phone's code may sign in again at once.
    clearFailures("sign-in", phone);
    transaction.commit();
    return {};
}

ApiReply Accounts::logout(ApiCall& call) {
    // Called for its check alone: it throws when the token belongs to no user.
    call.user();
    // Ends just the token of this call; the user's other sign-ins go on.
    Database::Statement end(context.db, "UPDATE tokens SET ended = 1 WHERE hash = ?");
    end.bind(1, crypto::sha256Hex(call.token())).run();
    return {};
}

ApiReply Accounts::info(ApiCall& call) {
    const std::int64_t uid = call.user();
    const Storage storage = Storage::of(context, uid);
    // One web token per user at a time: a new one replaces the last.
    Database::Statement old(context.db, "UPDATE tokens SET ended = 1 WHERE user_id = ? AND kind = 'web'");
    old.bind(1, uid).run();
    const std::string webToken = issueToken(uid, "web");
    Database::Statement query(context.db, "SELECT invitation FROM users WHERE id = ?");
    query.bind(1, uid);
    query.step();
    constexpr std::int64_t invitationSize = 100LL * 1024 * 1024;
    JsonWriter json;
    // Warns from 90 percent used, without a division: of 1000 bytes, 900 gives 9000 >= 9000 and
    // warns, 899 gives 8990 and doesn't.
    json.beginObject().key("hasWarnStorage").value(storage.used * 10 >= storage.total * 9 ? 1 : 0);
    // members() yields the fields without braces, so they can be nested here and spliced flat into
    // the reply of dailyClick().
    json.key("userStorageVo").raw("{" + storage.members() + "}");
    json.key("invitationCode").value(query.text(0)).key("memberId").value(1);
    json.key("userToken").value(webToken).key("inviteDesc").value("邀请好友注册，双方各得100M云空间");
    json.key("defaultInvitationSize").value(invitationSize).key("giveInvitationSize").value(invitationSize);
    json.endObject();
    return {json.text(), {}};
}

ApiReply Accounts::dailyClick(ApiCall& call) {
    const std::int64_t uid = call.user();
    // Whole days of the clock: 86399999 ms is day 0 and 86400000 ms is day 1. A user may therefore
    // check in just before and just after the turn of a day.
    const std::int64_t day = context.now() / (24 * 60 * 60 * 1000);
    // The test for the day and the bonus are one statement, so a second call on the same day
    // changes no row and adds nothing.
    Database::Statement update(context.db,
                               "UPDATE users SET checkin_day = ?, total_size = total_size + ? "
                               "WHERE id = ? AND checkin_day <> ?");
    update.bind(1, day).bind(2, CheckInBonus).bind(3, uid).bind(4, day).run();
    // Must directly follow the update, before another statement changes the count. The storage is
    // read afterwards so that the reply shows the new total.
    const bool success = context.db.changes() > 0;
    const Storage storage = Storage::of(context, uid);
    const std::string data = "{\"success\":" + std::string(success ? "true" : "false") + "," + storage.members()
                       + ",\"msg\":" + JsonWriter::quote(success ? "签到成功，获得10M云空间" : "今天已经签到过了") + "}";
    return {data, {}};
}

ApiReply Accounts::feedback(ApiCall& call) {
    const std::string text = call.text("problemDesc");
    if (text.empty()) throw ApiError(api::BadInput, "反馈内容不能为空");
    // The field must be sent, though it may be empty: text() throws only when it can't be read.
    const std::string contact = call.text("phone");
    // Feedback in a user's name needs that user's sign-in; a guest names nobody.
    const bool named = call.has("uid");
    const std::int64_t uid = named ? call.integer("uid") : 0;
    // user() is asked only when a uid was given, as it would throw for a guest.
    if (named && call.user() != uid) throw ApiError(api::Forbidden, "无权访问");
    Database::Statement insert(context.db, "INSERT INTO feedback(user_id, contact, text, created) VALUES(?, ?, ?, ?)");
    // A guest's row holds NULL rather than the 0 used above.
    if (named) insert.bind(1, uid);
    else insert.bindNull(1);
    insert.bind(2, contact).bind(3, text).bind(4, context.now()).run();
    return {};
}

ApiReply Accounts::invitationCode(ApiCall& call) {
    Database::Statement query(context.db, "SELECT invitation FROM users WHERE id = ?");
    // Throws for a signed-out caller before the query runs.
    query.bind(1, call.user());
    query.step();
    return {JsonWriter::quote(query.text(0)), {}};
}

}  // namespace standin
