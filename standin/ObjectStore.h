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
// refused, and a stored one never changes. A TXT book's name (the MD5 of the
// file it was converted from) cannot be checked against its content, so no
// content stored first owns it: each content under such a name is kept apart
// ("<name>~<hash>" beside the first), and a user's book names the one its
// owner confirmed. A token the API server issued also names its user, whose
// maps alone it may write; a map is the one object its owner replaces.
class ObjectStore {
public:
    static constexpr std::int64_t MaxBlockSize = 4 * 1024 * 1024;
    static constexpr std::int64_t MaxObjectSize = 1LL << 31;

    struct Info {
        std::int64_t size = 0;
        std::string hash;  // MD5, lower-case hex
        std::string file;  // where the bytes are
    };
    // What storing some content under a name came to: the stored content, or
    // why not, with the upload host's status (409 refused, 500 not written).
    struct Kept {
        std::optional<Info> info;
        int status = 200;
        std::string refusal;
    };

    explicit ObjectStore(Context& context);

    // "<32 hex>.<ext>" (a library file) or "<uid>_<ms>.mindz" (a mind map).
    static bool validName(const std::string& name);
    // The owner's id of a mind-map name, else nothing.
    static std::optional<std::int64_t> mindMapOwner(const std::string& name);

    // These need the database locked.
    // Removes the blocks of uploads that never made their file (older than a day).
    void dropStaleBlocks();
    // The content stored first under the name (a map's: its latest).
    std::optional<Info> find(const std::string& name);
    // The content of that MD5 under the name.
    std::optional<Info> find(const std::string& name, const std::string& hash);
    // Stores without a check, over the first content: direct set-up for tests.
    void put(const std::string& name, const std::string& bytes);
    // Stores under the rules of an upload.
    Kept store(const std::string& name, const std::string& bytes);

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
    std::string path(const std::string& name) const;
    std::string variantPath(const std::string& name, const std::string& hash) const;
    // Keeps the file at `temporary` (its size and MD5 given) under the name,
    // or removes it: the rules of an upload.
    Kept keep(const std::string& name, const std::string& temporary, std::int64_t size, const std::string& hash);

    Context& context;
};

}  // namespace standin
