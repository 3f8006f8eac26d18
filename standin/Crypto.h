#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The few digests and random values the stand-in needs, over OpenSSL.
namespace standin::crypto {

std::string hex(const unsigned char* data, std::size_t length);
std::string md5Hex(const std::string& bytes);
std::string sha256Hex(const std::string& bytes);
std::string hmacSha1(const std::string& key, const std::string& message);
std::string base64Url(const std::string& bytes);
// Decodes base64url (padding optional); false on a character outside the alphabet.
bool decodeBase64Url(const std::string& text, std::string* bytes);
// Hex of `bytes` random bytes from the system's CSPRNG.
std::string randomHex(int bytes);
// A uniformly drawn number below `bound` from the CSPRNG.
std::uint32_t randomBelow(std::uint32_t bound);
std::string pbkdf2(const std::string& password, const std::string& salt, int iterations);
// Comparison whose time does not depend on where the texts differ.
bool equalConstantTime(const std::string& a, const std::string& b);

}  // namespace standin::crypto
