/*
 * Makes digests, base64url text and random values out of OpenSSL calls and a little bit
 * arithmetic. Strings serve as byte containers and may hold zero bytes, because lengths travel
 * with the pointers. The digests and the password hash come back as lower-case hex, but hmacSha1()
 * returns raw bytes, which need encoding before they go into text. No state is shared between
 * calls, and a failing random source throws instead of yielding a weak value.
 */
#include "standin/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace standin::crypto {

// Writes the high half of each byte first: 0x4f becomes "4f". The unsigned type keeps both indexes
// within 0 to 15.
std::string hex(const unsigned char* data, std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

namespace {

// The buffer fits the largest digest and OpenSSL reports the length used: 16 bytes for MD5 make 32
// characters, 32 for SHA-256 make 64.
std::string digestHex(const EVP_MD* md, const std::string& bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), out, &length, md, nullptr);
    return hex(out, length);
}

// A character's position is its 6-bit value; decodeBase64Url() repeats this order in its ranges,
// so change both together.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

}  // namespace

std::string md5Hex(const std::string& bytes) { return digestHex(EVP_md5(), bytes); }
std::string sha256Hex(const std::string& bytes) { return digestHex(EVP_sha256(), bytes); }

std::string hmacSha1(const std::string& key, const std::string& message) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), out, &length);
    return std::string(reinterpret_cast<const char*>(out), length);
}

// Three bytes become four characters; a rest of one or two bytes is filled with zero bits and
// padded. "Man" gives "TWFu", "Ma" gives "TWE=" and "M" gives "TQ==". Empty input gives empty
// text.
std::string base64Url(const std::string& bytes) {
    std::string text;
    std::size_t i = 0;
    // Plain char may be signed, and a byte from 0x80 up would then spread ones over the
    // neighbouring bits.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned value = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        for (int shift = 18; shift >= 0; shift -= 6) text += kAlphabet[(value >> shift) & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned value = byte(i) << 16;
        text += kAlphabet[(value >> 18) & 63];
        text += kAlphabet[(value >> 12) & 63];
        text += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned value = (byte(i) << 16) | (byte(i + 1) << 8);
        text += kAlphabet[(value >> 18) & 63];
        text += kAlphabet[(value >> 12) & 63];
        text += kAlphabet[(value >> 6) & 63];
        text += '=';
    }
    return text;
}

// Use the output only when the result is true: on failure it holds what was decoded so far.
bool decodeBase64Url(const std::string& text, std::string* bytes) {
    bytes->clear();
    unsigned value = 0;
    int bits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Padding ends the data, so only more padding may follow: "TQ=A" is refused.
        if (c == '=') {
            for (std::size_t k = i; k < text.size(); ++k)
                if (text[k] != '=') return false;
            break;
        }
        int digit = -1;
        if (c >= 'A' && c <= 'Z') digit = c - 'A';
        else if (c >= 'a' && c <= 'z') digit = c - 'a' + 26;
        else if (c >= '0' && c <= '9') digit = c - '0' + 52;
        else if (c == '-') digit = 62;
        else if (c == '_') digit = 63;
        else return false;
        // At most 12 bits are pending here; older ones shift out or are masked off. For "TQ", 19
        // and 16 make 1232, and dropping the 4 spare bits leaves 77, "M".
        value = (value << 6) | static_cast<unsigned>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *bytes += static_cast<char>((value >> bits) & 0xff);
        }
    }
    return true;
}

// Takes at most 64 bytes and returns twice as many characters.
std::string randomHex(int bytes) {
    unsigned char buffer[64];
    if (bytes > static_cast<int>(sizeof buffer) || RAND_bytes(buffer, bytes) != 1)
        throw std::runtime_error("no random bytes");
    return hex(buffer, static_cast<std::size_t>(bytes));
}

// For a bound of 10 the limit is 4294967290, so the top six values are redrawn and each remainder
// has equally many sources. The bound must not be 0, as it divides.
std::uint32_t randomBelow(std::uint32_t bound) {
    // Rejection keeps every value equally likely.
    const std::uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    for (;;) {
        std::uint32_t value = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1)
            throw std::runtime_error("no random bytes");
        if (value < limit) return value % bound;
    }
}

// The iteration count is not part of the result, so a stored hash can only be checked with the
// same salt and count.
std::string pbkdf2(const std::string& password, const std::string& salt, int iterations) {
    unsigned char out[32];
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                      iterations, EVP_sha256(), sizeof out, out);
    return hex(out, sizeof out);
}

// The length test comes first, so CRYPTO_memcmp never reads past the shorter text; a difference in
// length does show in the time.
bool equalConstantTime(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace standin::crypto
