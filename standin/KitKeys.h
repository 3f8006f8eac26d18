#pragma once

#include <string>

namespace standin {

// The cloud-storage kit's key pair and bucket that the upload host checks
// tokens against. The program keeps them in a file of its data folder
// (readable by its owner only), made with fresh random keys on the first
// start, so no key is written in any source and the run command can hand the
// same file to the application. Lines "CloudAccessKey=…", "CloudSecretKey=…",
// "CloudBucket=…": the names of the application's settings.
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
