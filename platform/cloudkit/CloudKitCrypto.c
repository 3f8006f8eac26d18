/*
 * Computes HMAC-SHA1 through libcrypto, which is loaded at run time on the first call. The
 * once-guarded load fills both function pointers or leaves both null, and a failed load is not
 * tried again, so later calls return 0 too.
 */
#include "platform/cloudkit/CloudKitCrypto.h"

#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>

#define CLOUDKIT_TEXT(x) #x
/* The extra macro level lets the version macro expand before it is turned into text: a major of 3
   gives "libcrypto.so.3". */
#define CLOUDKIT_SONAME(major) "libcrypto.so." CLOUDKIT_TEXT(major)

typedef const EVP_MD* (*Sha1)(void);
typedef unsigned char* (*Hmac)(const EVP_MD* md, const void* key, int keyLength, const unsigned char* data,
                               size_t length, unsigned char* digest, unsigned int* digestLength);

static pthread_once_t once = PTHREAD_ONCE_INIT;
static Sha1 sha1 = NULL;
static Hmac hmac = NULL;

static void load(void) {
    void* library = dlopen(CLOUDKIT_SONAME(OPENSSL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "cloudkit: cannot load libcrypto: %s\n", dlerror());
        return;
    }
    *(void**)&sha1 = dlsym(library, "EVP_sha1");
    *(void**)&hmac = dlsym(library, "HMAC");
    if (!sha1 || !hmac) {
        fprintf(stderr, "cloudkit: libcrypto has no HMAC-SHA1\n");
        sha1 = NULL;
        hmac = NULL;
    }
}

int cloudkit_hmac_sha1(const char* key, const unsigned char* data, size_t length, unsigned char* digest) {
    pthread_once(&once, load);
    if (!sha1 || !hmac) return 0;
    unsigned int digestLength = 0;
    /* The key is measured with strlen, so it ends at its first zero byte. */
    return hmac(sha1(), key, (int)strlen(key), data, length, digest, &digestLength) != NULL &&
           digestLength == CloudKit_Sha1Size;
}
