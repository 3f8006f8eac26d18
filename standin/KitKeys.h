#pragma once

#include <string>

namespace standin {

// The cloud-storage kit's key pair and bucket that the upload host checks
// tokens against and the API signs the tokens it issues with: the server's
// alone, never a client's. The program keeps them in a file of its data
// folder (readable by its owner only), made with fresh random keys on the
// first start, so no key is written in any source. Lines "CloudAccessKey=…",
// "CloudSecretKey=…", "CloudBucket=…".
struct KitKeys {
    static constexpr const char* FileName = "cloudkit.conf";

    std::string accessKey;
    std::string secretKey;
    std::string bucket;

    // Reads the file; makes it first when there is none. Throws when it cannot
    // be read or made, or holds no complete key pair and bucket.
    static KitKeys loadOrCreate(const std::string& path);
};

}  // namespace standin
