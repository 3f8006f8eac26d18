#ifndef LUMENARY_PLATFORM_CLOUDKIT_CURL_H
#define LUMENARY_PLATFORM_CLOUDKIT_CURL_H

#include <curl/curl.h>

/* libcurl's calls, loaded on the first upload: a process that never uploads
 * never maps libcurl and the two dozen libraries it pulls in, which a start
 * would pay for in page faults. */
typedef struct {
    CURL* (*easy_init)(void);
    void (*easy_cleanup)(CURL* curl);
    void (*easy_reset)(CURL* curl);
    CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL* curl);
    CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...);
    const char* (*easy_strerror)(CURLcode code);
    struct curl_slist* (*slist_append)(struct curl_slist* list, const char* text);
    void (*slist_free_all)(struct curl_slist* list);
    CURLU* (*url)(void);
    CURLUcode (*url_set)(CURLU* url, CURLUPart what, const char* part, unsigned int flags);
    CURLUcode (*url_get)(const CURLU* url, CURLUPart what, char** part, unsigned int flags);
    void (*url_cleanup)(CURLU* url);
    void (*free)(void* text);
} CloudKitCurl;

/* The loaded and globally initialised library, or NULL when it cannot be
 * loaded (reported once on stderr). */
const CloudKitCurl* cloudkit_curl(void);
/* Ends the library's global state when it was loaded. */
void cloudkit_curl_cleanup(void);

#endif
