/*
 * Loads libcurl at run time and hands out its calls as one table. The first cloudkit_curl call
 * runs the load once; the table becomes visible through the loaded pointer only when every symbol
 * was found and the global initialisation succeeded. After a failure each later call gets NULL,
 * without another attempt.
 */
#include "platform/cloudkit/CloudKitCurl.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>

static pthread_once_t once = PTHREAD_ONCE_INIT;
static CloudKitCurl calls;
/* Read without the once by the clean-up, which must not load the library. */
static _Atomic(const CloudKitCurl*) loaded = NULL;
static void (*global_cleanup)(void) = NULL;

/* Each symbol by its name, into its typed slot; 0 when one is missing. */
#define FIND(library, slot, name) (*(void**)&(slot) = dlsym((library), (name))) != NULL

static void load(void) {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "cloudkit: cannot load libcurl: %s\n", dlerror());
        return;
    }
    CURLcode (*global_init)(long flags) = NULL;
    /* The chain stops at the first missing symbol, so the table may be half filled here; it is
       then not published. */
    const int found = FIND(library, global_init, "curl_global_init") &&
                      FIND(library, global_cleanup, "curl_global_cleanup") &&
                      FIND(library, calls.easy_init, "curl_easy_init") &&
                      FIND(library, calls.easy_cleanup, "curl_easy_cleanup") &&
                      FIND(library, calls.easy_reset, "curl_easy_reset") &&
                      FIND(library, calls.easy_setopt, "curl_easy_setopt") &&
                      FIND(library, calls.easy_perform, "curl_easy_perform") &&
                      FIND(library, calls.easy_getinfo, "curl_easy_getinfo") &&
                      FIND(library, calls.easy_strerror, "curl_easy_strerror") &&
                      FIND(library, calls.slist_append, "curl_slist_append") &&
                      FIND(library, calls.slist_free_all, "curl_slist_free_all") &&
                      FIND(library, calls.url, "curl_url") &&
                      FIND(library, calls.url_set, "curl_url_set") &&
                      FIND(library, calls.url_get, "curl_url_get") &&
                      FIND(library, calls.url_cleanup, "curl_url_cleanup") &&
                      FIND(library, calls.free, "curl_free");
    /* Not thread-safe in libcurl: the once-only load runs it. */
    if (!found || global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
        fprintf(stderr, "cloudkit: libcurl is not usable\n");
        global_cleanup = NULL;
        return;
    }
    /* Set last, so that a thread which sees a non-null pointer also sees a complete table and an
       initialised library. */
    loaded = &calls;
}

const CloudKitCurl* cloudkit_curl(void) {
    pthread_once(&once, load);
    return loaded;
}

/* Final for the process: the once-only load does not run again, so this belongs after the last
   client's clean-up. */
void cloudkit_curl_cleanup(void) {
    if (loaded && global_cleanup) global_cleanup();
}
