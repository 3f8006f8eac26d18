#ifndef LUMENARY_PLATFORM_CLOUDKIT_CRYPTO_H
#define LUMENARY_PLATFORM_CLOUDKIT_CRYPTO_H

#include <stddef.h>

enum { CloudKit_Sha1Size = 20 };

/* HMAC-SHA1 of data under key into digest (CloudKit_Sha1Size bytes), by
 * libcrypto, which is loaded on the first token made, as libcurl is on the
 * first upload. 0 when the library cannot be loaded or fails. */
int cloudkit_hmac_sha1(const char* key, const unsigned char* data, size_t length, unsigned char* digest);

#endif
