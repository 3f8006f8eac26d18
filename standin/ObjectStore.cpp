/*
 * Keeps uploaded objects as files, with database rows for their sizes and MD5s. A large upload
 * arrives as blocks through makeBlock; makeFile joins the listed blocks into a temporary file and
 * passes it to keep, which store also uses for bytes already in memory. keep decides whether the
 * content becomes the name's first, replaces it, is kept beside it as a variant, or is refused.
 * Both block requests are checked by grant against the signed tokens that makeToken writes. Files
 * are put in place before their rows are written, so a row does not name a file still being
 * written.
 */
#include "standin/ObjectStore.h"

#include "standin/Context.h"
#include "standin/Crypto.h"
#include "standin/JsonDocument.h"
#include "standin/JsonWriter.h"

#include <cjson/cJSON.h>
#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace standin {

namespace {

// Only lower case counts, so an MD5 has one spelling in object names.
bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

HttpAnswer failure(int status, const std::string& message) {
    JsonWriter json;
    json.beginObject().key("error").value(message).endObject();
    return {status, json.text()};
}

// Writes next to the target and renames, so a reader never sees half a file.
bool writeAtomically(const std::string& target, const std::string& bytes) {
    // The random suffix keeps two writers of one target from sharing a temporary file. It lies in
    // the target's directory because a rename cannot cross file systems.
    const std::string temporary = target + ".part-" + crypto::randomHex(8);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Writes are buffered, so a full disk may show only at the flush. The enclosing block then
        // closes the file before it is renamed.
        if (!out.flush()) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    return std::rename(temporary.c_str(), target.c_str()) == 0;
}

bool readFile(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    *bytes = content.str();
    return true;
}

// The limit itself is allowed, and so is 0; makeBlock refuses 0 on its own.
std::optional<std::int64_t> size(const std::string& text, std::int64_t limit) {
    const auto value = JsonDocument::parseInteger(text);
    if (!value || *value < 0 || *value > limit) return std::nullopt;
    return value;
}

}  // namespace

ObjectStore::ObjectStore(Context& context) : context(context) {}

// Accepts 32 hex digits, a dot and 1 to 10 letters or digits, or else a map's name. Since neither
// form lets through a slash, a second dot or "~", path and variantPath can build file names from a
// checked name.
bool ObjectStore::validName(const std::string& name) {
    const auto dot = name.find('.');
    if (dot == 32) {
        const std::string ext = name.substr(33);
        if (ext.empty() || ext.size() > 10) return false;
        for (std::size_t i = 0; i < 32; ++i)
            if (!isHex(name[i])) return false;
        for (const char c : ext)
            if (!isAlnum(c)) return false;
        return true;
    }
    return mindMapOwner(name).has_value();
}

// For "12_345.mindz" the stem is "12_345", the underscore is at 2 and the owner is 12. A second
// underscore fails the digit test.
std::optional<std::int64_t> ObjectStore::mindMapOwner(const std::string& name) {
    const std::string suffix = ".mindz";
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    const std::string stem = name.substr(0, name.size() - suffix.size());
    const auto underscore = stem.find('_');
    if (underscore == std::string::npos || underscore == 0 || underscore + 1 == stem.size()) return std::nullopt;
    for (std::size_t i = 0; i < stem.size(); ++i)
        if (i != underscore && !isDigit(stem[i])) return std::nullopt;
    // 18 digits always fit in a signed 64-bit integer, whose largest value has 19.
    if (underscore > 18 || stem.size() - underscore - 1 > 18) return std::nullopt;
    return JsonDocument::parseInteger(stem.substr(0, underscore));
}

std::string ObjectStore::path(const std::string& name) const {
    // Only checked names get here: they hold no separator and no "..".
    return context.dataPath("objects/" + name);
}

std::string ObjectStore::variantPath(const std::string& name, const std::string& hash) const {
    // "~" is in no checked name, so no variant's file is another object's.
    return path(name) + "~" + hash;
}

// Gives the content recorded in objects, the first one under the name or a map's latest. It reads
// the row only and does not look at the file.
std::optional<ObjectStore::Info> ObjectStore::find(const std::string& name) {
    Database::Statement query(context.db, "SELECT size, hash FROM objects WHERE name = ?");
    query.bind(1, name);
    if (!query.step()) return std::nullopt;
    return Info{query.integer(0), query.text(1), path(name)};
}

// The objects row is tried first, since a content recorded there has no "~" file of its own.
std::optional<ObjectStore::Info> ObjectStore::find(const std::string& name, const std::string& hash) {
    const auto first = find(name);
    if (first && first->hash == hash) return first;
    Database::Statement query(context.db, "SELECT size FROM variants WHERE name = ? AND hash = ?");
    query.bind(1, name).bind(2, hash);
    if (!query.step()) return std::nullopt;
    return Info{query.integer(0), hash, variantPath(name, hash)};
}

void ObjectStore::dropStaleBlocks() {
    // The clock is in milliseconds, so this is 24 hours back. Both statements use the same value,
    // so the rows deleted are those whose files were removed.
    const std::int64_t before = context.now() - 24LL * 60 * 60 * 1000;
    std::vector<std::string> stale;
    Database::Statement query(context.db, "SELECT ctx FROM blocks WHERE created < ?");
    query.bind(1, before);
    while (query.step()) stale.push_back(query.text(0));
    // Files go before rows: if a removal throws, the rows remain and a later call finds the same
    // blocks again. A file that is already gone is no error.
    for (const std::string& ctx : stale) std::filesystem::remove(context.dataPath("blocks/" + ctx));
    Database::Statement remove(context.db, "DELETE FROM blocks WHERE created < ?");
    remove.bind(1, before).run();
}

void ObjectStore::record(const std::string& name, std::int64_t size, const std::string& hash) {
    Database::Statement upsert(context.db, "INSERT OR REPLACE INTO objects(name, size, hash, stored) VALUES(?, ?, ?, ?)");
    upsert.bind(1, name).bind(2, size).bind(3, hash).bind(4, context.now()).run();
}

// Replaces whatever the name held, without the comparisons keep makes, and throws on failure
// instead of returning a status.
void ObjectStore::put(const std::string& name, const std::string& bytes) {
    if (!validName(name)) throw std::invalid_argument("not an object name: " + name);
    if (!writeAtomically(path(name), bytes)) throw std::runtime_error("cannot store " + name);
    record(name, static_cast<std::int64_t>(bytes.size()), crypto::md5Hex(bytes));
}

ObjectStore::Kept ObjectStore::store(const std::string& name, const std::string& bytes) {
    const std::string temporary = path(name) + ".part-" + crypto::randomHex(8);
    // The name is tested first, so a bad one writes nothing. On success the temporary file belongs
    // to keep.
    if (!validName(name) || !writeAtomically(temporary, bytes)) return {std::nullopt, 500, "cannot store file"};
    return keep(name, temporary, static_cast<std::int64_t>(bytes.size()), crypto::md5Hex(bytes));
}

// Takes over the temporary file: every way out either renames it into place or removes it. For a
// ".txt" name, a first content A goes to objects, a different B becomes the variant file "name~B",
// and a second upload of A gets the stored one back. Other MD5 names hold only the content they
// promise, and a map holds only its latest.
ObjectStore::Kept ObjectStore::keep(const std::string& name, const std::string& temporary, std::int64_t size,
                                    const std::string& hash) {
    const auto promised = promisedMd5(name);
    const auto first = find(name);
    const bool map = mindMapOwner(name).has_value();
    const auto refuse = [&](int status, const char* why) {
        std::remove(temporary.c_str());
        return Kept{std::nullopt, status, why};
    };
    // Content-addressed names stay true to their content.
    if (promised && *promised != hash) return refuse(409, "content does not match its name");
    // Content the store holds already stays as it is, the same for every
    // user who holds it.
    const auto same = map ? std::nullopt : find(name, hash);
    if (same) {
        std::remove(temporary.c_str());
        return {same, 200, {}};
    }
    // The new content matches the name here, so the recorded one must differ from it; it is left
    // in place.
    if (first && promised) return refuse(409, "another content is stored under this name");
    // A map skips the search for equal content above, so each upload replaces its file and row,
    // even with the same bytes.
    if (!first || map) {
        if (std::rename(temporary.c_str(), path(name).c_str()) != 0) return refuse(500, "cannot store file");
        record(name, size, hash);
        return {Info{size, hash, path(name)}, 200, {}};
    }
    if (std::rename(temporary.c_str(), variantPath(name, hash).c_str()) != 0) return refuse(500, "cannot store file");
    // The search by hash found nothing, so this name and hash have no variant row yet.
    Database::Statement insert(context.db, "INSERT INTO variants(name, hash, size, stored) VALUES(?, ?, ?, ?)");
    insert.bind(1, name).bind(2, hash).bind(3, size).bind(4, context.now()).run();
    return {Info{size, hash, variantPath(name, hash)}, 200, {}};
}

// Writes "accessKey:signature:policy". The signature covers the encoded policy, so grant can check
// it before decoding anything. The deadline is in seconds, unlike the store's clock, and the user
// is written as text because grant reads it as text.
std::string ObjectStore::makeToken(const std::string& scope, std::int64_t deadlineSeconds,
                                   std::optional<std::int64_t> user) const {
    JsonWriter policy;
    policy.beginObject().key("scope").value(scope).key("deadline").value(deadlineSeconds);
    if (user) policy.key("endUser").value(std::to_string(*user));
    policy.endObject();
    const std::string encoded = crypto::base64Url(policy.text());
    return context.kit.accessKey + ":" + crypto::base64Url(crypto::hmacSha1(context.kit.secretKey, encoded)) + ":"
           + encoded;
}

// The hash part of a ".txt" name, in any letter case, is not held to the content, which is what
// lets keep store variants under it. Maps promise nothing either.
std::optional<std::string> ObjectStore::promisedMd5(const std::string& name) {
    if (name.find('.') != 32 || !validName(name)) return std::nullopt;
    std::string extension = name.substr(33);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "txt") return std::nullopt;
    return name.substr(0, 32);
}

// Returns an empty problem when the token holds, with the user it was issued to, if any. An empty
// key skips the test of the scope's key: makeBlock passes none because a block has no object name
// yet.
ObjectStore::Grant ObjectStore::grant(const std::string& authorization, const std::string& key) {
    const std::string prefix = "UpToken ";
    if (authorization.compare(0, prefix.size(), prefix) != 0) return {"no upload token", {}};
    const std::string token = authorization.substr(prefix.size());
    const auto first = token.find(':');
    // A missing first colon is carried over as npos, so one test catches tokens with no colon and
    // with one.
    const auto second = first == std::string::npos ? first : token.find(':', first + 1);
    if (second == std::string::npos) return {"malformed upload token", {}};
    const std::string accessKey = token.substr(0, first);
    const std::string signature = token.substr(first + 1, second - first - 1);
    const std::string encodedPolicy = token.substr(second + 1);
    if (!crypto::equalConstantTime(accessKey, context.kit.accessKey)) return {"unknown access key", {}};
    const std::string expected = crypto::base64Url(crypto::hmacSha1(context.kit.secretKey, encodedPolicy));
    if (!crypto::equalConstantTime(signature, expected)) return {"bad token signature", {}};

    std::string policyText;
    if (!crypto::decodeBase64Url(encodedPolicy, &policyText)) return {"malformed upload policy", {}};
    JsonDocument policy(policyText);
    const auto scope = JsonDocument::text(policy.get(), "scope");
    const auto deadline = JsonDocument::integer(policy.get(), "deadline");
    if (!policy.ok() || !scope || !deadline) return {"malformed upload policy", {}};
    std::optional<std::int64_t> user;
    if (JsonDocument::member(policy.get(), "endUser")) {
        const auto endUser = JsonDocument::text(policy.get(), "endUser");
        user = endUser ? JsonDocument::parseInteger(*endUser) : std::nullopt;
        // An endUser that cannot be read refuses the token. Returned as no user, it would let
        // makeFile skip its check of the map's owner.
        if (!user) return {"malformed upload policy", {}};
    }
    // Seconds are turned into milliseconds for the comparison: a deadline of 100 has expired once
    // the clock reads 100000.
    if (*deadline * 1000 <= context.now()) return {"expired upload token", {}};
    const std::string& bucket = context.kit.bucket;
    if (*scope == bucket) return {{}, user};
    // The colon is part of the comparison, so for the bucket "books" a scope "books2:x" does not
    // pass as one of its keys.
    if (scope->compare(0, bucket.size() + 1, bucket + ":") != 0) return {"token is for another bucket", {}};
    if (!key.empty() && scope->substr(bucket.size() + 1) != key) return {"token does not cover this key", {}};
    return {{}, user};
}

HttpAnswer ObjectStore::makeBlock(const std::string& authorization, const std::string& sizeText,
                                  const std::string& body) {
    const std::string problem = grant(authorization, {}).problem;
    if (!problem.empty()) return failure(401, problem);
    const auto declared = size(sizeText, MaxBlockSize);
    // The declared size must equal the bytes received, which catches a body cut short, and an
    // empty block is refused.
    if (!declared || *declared == 0 || *declared != static_cast<std::int64_t>(body.size()))
        return failure(400, "block size does not match");
    // The server picks the block's file name, so nothing the client sends becomes part of the
    // path.
    const std::string ctx = crypto::randomHex(16);
    if (!writeAtomically(context.dataPath("blocks/" + ctx), body)) return failure(500, "cannot store block");
    Database::Statement insert(context.db, "INSERT INTO blocks(ctx, size, created) VALUES(?, ?, ?)");
    insert.bind(1, ctx).bind(2, *declared).bind(3, context.now()).run();
    JsonWriter json;
    json.beginObject().key("ctx").value(ctx).key("checksum").value(crypto::md5Hex(body));
    json.key("offset").value(*declared).endObject();
    return {200, json.text()};
}

HttpAnswer ObjectStore::makeFile(const std::string& authorization, const std::string& sizeText,
                                 const std::string& encodedKey, const std::string& body) {
    std::string key;
    // The key is decoded before the token is checked because grant compares it with the token's
    // scope.
    if (!crypto::decodeBase64Url(encodedKey, &key) || !validName(key)) return failure(400, "bad object name");
    const Grant granted = grant(authorization, key);
    if (!granted.problem.empty()) return failure(401, granted.problem);
    // A token issued to a user writes that user's maps only.
    const auto owner = mindMapOwner(key);
    // Tokens without a user and names that are not maps pass this test.
    if (granted.user && owner && *owner != *granted.user) return failure(403, "token is for another user");
    const auto declared = size(sizeText, MaxObjectSize);
    if (!declared) return failure(400, "bad file size");

    std::vector<std::string> contexts;
    // The body lists the blocks' ctx values, separated by commas, in the order their bytes are
    // joined. An empty list with a declared size of 0 makes an empty object.
    std::stringstream list(body);
    for (std::string ctx; std::getline(list, ctx, ',');) contexts.push_back(ctx);
    std::int64_t total = 0;
    for (const std::string& ctx : contexts) {
        // Only a ctx with a row gets past this lookup, so the paths built from them below are
        // names makeBlock chose.
        Database::Statement query(context.db, "SELECT size FROM blocks WHERE ctx = ?");
        query.bind(1, ctx);
        if (!query.step()) return failure(400, "unknown block");
        total += query.integer(0);
    }
    // Blocks of 4 and 3 bytes need a declared size of 7. The declared size is already within the
    // limit, so the joined file is too.
    if (total != *declared) return failure(400, "blocks do not add up to the file size");

    // Blocks are appended one at a time, so memory stays at one block.
    const std::string temporary = path(key) + ".part-" + crypto::randomHex(8);
    // The smart pointer frees the digest context on the early returns below as well.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md5(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(md5.get(), EVP_md5(), nullptr);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (const std::string& ctx : contexts) {
            std::string bytes;
            if (!readFile(context.dataPath("blocks/" + ctx), &bytes)) {
                out.close();
                std::remove(temporary.c_str());
                return failure(500, "block lost");
            }
            EVP_DigestUpdate(md5.get(), bytes.data(), bytes.size());
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        if (!out.flush()) {
            std::remove(temporary.c_str());
            return failure(500, "cannot store file");
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The buffer is sized for the longest digest; MD5 sets length to 16, which gives 32 hex
    // digits.
    EVP_DigestFinal_ex(md5.get(), digest, &length);
    const std::string hash = crypto::hex(digest, length);
    const Kept kept = keep(key, temporary, total, hash);
    // A refused file's blocks are of no further use either.
    if (kept.status != 500) {
        // After a 500 this is skipped and the blocks stay, so the client can repeat the request
        // without sending them again. A ctx listed twice does no harm, as the second removal finds
        // nothing.
        for (const std::string& ctx : contexts) {
            Database::Statement remove(context.db, "DELETE FROM blocks WHERE ctx = ?");
            remove.bind(1, ctx).run();
            std::filesystem::remove(context.dataPath("blocks/" + ctx));
        }
    }
    if (!kept.info) return failure(kept.status, kept.refusal);
    JsonWriter json;
    json.beginObject().key("hash").value(hash).key("key").value(key).endObject();
    return {200, json.text()};
}

}  // namespace standin
