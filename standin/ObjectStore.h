#pragma once

#include "standin/HttpAnswer.h"

#include <cstdint>
#include <optional>
#include <string>

namespace standin {

class Context;

// The stored book files ("<data>/objects/<name>") and the cloud-storage upload
// host that fills them: blocks first ("<data>/blocks/<ctx>"), then the file
// made of them. Names are checked against the two forms the library uses
// before they come near a path, and every upload needs a token signed with
// the kit's key pair, still in time and covering the object's name. A name
// made of the content's MD5 is kept by its content: other bytes under it are
// refused, and a stored one never changes. A token the API server issued also
// names its user, whose maps alone it may write.
class ObjectStore {
public:
    static constexpr std::int64_t MaxBlockSize = 4 * 1024 * 1024;
    static constexpr std::int64_t MaxObjectSize = 1LL << 31;

    struct Info {
        std::int64_t size = 0;
        std::string hash;  // MD5, lower-case hex
    };

    explicit ObjectStore(Context& context);

    // "<32 hex>.<ext>" (a library file) or "<uid>_<ms>.mindz" (a mind map).
    static bool validName(const std::string& name);
    // The owner's id of a mind-map name, else nothing.
    static std::optional<std::int64_t> mindMapOwner(const std::string& name);

    // These need the database locked.
    // Removes the blocks of uploads that never made their file (older than a day).
    void dropStaleBlocks();
    std::optional<Info> find(const std::string& name);
    void put(const std::string& name, const std::string& bytes);
    std::string path(const std::string& name) const;

    // The upload host. `authorization` is the request's header ("UpToken <token>").
    HttpAnswer makeBlock(const std::string& authorization, const std::string& sizeText, const std::string& body);
    HttpAnswer makeFile(const std::string& authorization, const std::string& sizeText,
                        const std::string& encodedKey, const std::string& body);

    // A token as the kit makes it from the key pair; with a user, as the API
    // server issues it to that user.
    std::string makeToken(const std::string& scope, std::int64_t deadlineSeconds,
                          std::optional<std::int64_t> user = std::nullopt) const;

    // The MD5 a library name promises for its content ("<32 hex>.<ext>"), or
    // nothing: a map's name promises none, and a TXT book is kept re-encoded
    // under the MD5 of the file it came from.
    static std::optional<std::string> promisedMd5(const std::string& name);

private:
    struct Grant {
        std::string problem;                // empty: the token is good
        std::optional<std::int64_t> user;   // the user the API issued it to
    };
    // Whether the token is good for the key (any key of the bucket when `key`
    // is empty).
    Grant grant(const std::string& authorization, const std::string& key);
    void record(const std::string& name, std::int64_t size, const std::string& hash);

    Context& context;
};

}  // namespace standin
