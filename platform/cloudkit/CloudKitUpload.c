/*
 * Uploads a local file to the upload host through libcurl. Qiniu_Rio_PutFile checks its arguments
 * and the host, sends the file block by block to /mkblk, collects the context string from each
 * answer, and ends with a /mkfile request whose body is the joined contexts. Requests go through
 * postWithRetries, which repeats post as needed, and one deadline taken at the start bounds them
 * all. The steps share the client's curl handle, error text and last answer without a lock, so a
 * client serves one upload at a time.
 */
#include "platform/cloudkit/CloudKit.h"
#include "platform/cloudkit/CloudKitCurl.h"
#include "platform/cloudkit/CloudKitInternal.h"

#include <cjson/cJSON.h>

#include <arpa/inet.h>
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>

/* TransportFailure is the code when no usable answer came from the host, BadFile when the trouble
   lies on this side. MaxTries counts the repeats after the first attempt, so 3 allows four
   requests. */
enum { MaxReply = 64 * 1024, MaxTries = 3, TransportFailure = 599, BadFile = 400 };

/* The answer's body as it arrives: data is null until the first bytes come, then kept
   zero-terminated for cJSON_Parse. */
typedef struct {
    char* data;
    size_t size;
} Reply;

/* What the progress callback needs to report within one block. */
typedef struct {
    Qiniu_Rio_PutExtra* extra;
    int block;
    int blockSize;
    /* The highest byte count passed to notify in this attempt. It goes back to 0 before a retry,
       because the block is then sent again from its start. */
    curl_off_t reported;
} Progress;

/* Returning 0 for a non-empty chunk makes libcurl end the transfer with an error, which post
   reports as TransportFailure. The limit leaves out the terminator: with 65000 bytes stored, 536
   more are accepted and 537 are not. */
static size_t collect(char* data, size_t size, size_t count, void* target) {
    Reply* reply = target;
    const size_t bytes = size * count;
    if (reply->size + bytes > MaxReply) return 0; /* a host that talks too much fails the transfer */
    char* grown = realloc(reply->data, reply->size + bytes + 1);
    /* The old buffer stays valid when realloc fails, and post frees it. */
    if (!grown) return 0;
    memcpy(grown + reply->size, data, bytes);
    reply->data = grown;
    reply->size += bytes;
    reply->data[reply->size] = '\0';
    return bytes;
}

/* libcurl may call this repeatedly with an unchanged count, so only growth is passed on: for a
   block of 1000 bytes, counts of 400, 400 and 1000 give a single report of 400. */
static int progress(void* target, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    (void)dltotal;
    (void)dlnow;
    (void)ultotal;
    Progress* p = target;
    /* Only part of a block: the finished block is reported once, after its answer. */
    if (p && p->extra && p->extra->notify && ulnow > p->reported && ulnow < p->blockSize) {
        p->reported = ulnow;
        Qiniu_Rio_BlkputRet ret;
        memset(&ret, 0, sizeof ret);
        ret.offset = (unsigned int)ulnow;
        p->extra->notify(p->extra->notifyRecvr, p->block, p->blockSize, &ret);
    }
    /* Any other value could make libcurl abort the transfer; what notify returns is not looked at. */
    return 0;
}

/* The text belongs to the client and lasts until its next failure or its clean-up. The old text is
   freed first, so detail must not point into it. Each format holds one %s, which prints nothing
   when detail is null. */
static Qiniu_Error fail(Qiniu_Client* self, int code, const char* format, const char* detail) {
    free(self->message);
    const size_t size = strlen(format) + (detail ? strlen(detail) : 0) + 1;
    self->message = malloc(size);
    if (self->message) snprintf(self->message, size, format, detail ? detail : "");
    Qiniu_Error err = {code, self->message ? self->message : "out of memory"};
    return err;
}

static int isLoopback(const char* host) {
    unsigned char address[16];
    if (strcasecmp(host, "localhost") == 0) return 1;
    if (inet_pton(AF_INET, host, address) == 1) return address[0] == 127;
    const size_t length = strlen(host);
    /* libcurl's parser gives an IPv6 host in brackets, as in "[::1]"; they come off before
       inet_pton, and a text too long for the buffer is refused. */
    if (length < 2 || host[0] != '[' || host[length - 1] != ']' || length - 2 >= INET6_ADDRSTRLEN) return 0;
    char bare[INET6_ADDRSTRLEN];
    memcpy(bare, host + 1, length - 2);
    bare[length - 2] = '\0';
    static const unsigned char one[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return inet_pton(AF_INET6, bare, address) == 1 && memcmp(address, one, sizeof one) == 0;
}

/* https anywhere; plain http only to this machine's loopback. The address is
 * taken apart by libcurl's own parser, so the host checked is the host the
 * request goes to ("http://127.0.0.1:1@example.org" goes to example.org). */
static int hostAllowed(const CloudKitCurl* lib, const char* url) {
    CURLU* parsed = lib->url();
    char* scheme = NULL;
    char* host = NULL;
    const int read = parsed && lib->url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK
                     && lib->url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
                     && lib->url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK;
    const int allowed =
        read && (strcasecmp(scheme, "https") == 0 || (strcasecmp(scheme, "http") == 0 && isLoopback(host)));
    lib->free(scheme);
    lib->free(host);
    lib->url_cleanup(parsed);
    return allowed;
}

/* The monotonic clock does not follow changes of the system time, so they cannot stretch or cut a
   deadline. */
static int64_t nowMs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

/* One POST, ended at `deadline` (monotonic milliseconds; 0: none); returns
 * 200 with the parsed answer, else the error. */
static Qiniu_Error post(Qiniu_Client* self, const char* url, const char* token, const char* body, size_t length,
                        Progress* watch, int64_t deadline, cJSON** answer) {
    const int64_t left = deadline > 0 ? deadline - nowMs() : 0;
    if (deadline > 0 && left <= 0) return fail(self, TransportFailure, "upload timed out%s", NULL);
    /* Loaded when the client was made, which gave it its handle. */
    const CloudKitCurl* lib = cloudkit_curl();
    CURL* curl = self->curl;
    /* Clears the options of the previous request but keeps the handle's live connections, so
       successive blocks can reuse one. */
    lib->easy_reset(curl);
    Reply reply = {NULL, 0};
    char authorization[4096];
    snprintf(authorization, sizeof authorization, "Authorization: UpToken %s", token);
    struct curl_slist* headers = lib->slist_append(NULL, authorization);
    headers = lib->slist_append(headers, "Content-Type: application/octet-stream");
    /* An empty value removes the header libcurl may add to larger bodies, which would make it wait
       for a go-ahead before sending. */
    headers = lib->slist_append(headers, "Expect:");
    lib->easy_setopt(curl, CURLOPT_URL, url);
    lib->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    lib->easy_setopt(curl, CURLOPT_POST, 1L);
    lib->easy_setopt(curl, CURLOPT_POSTFIELDS, body ? body : "");
    /* The length is given because a block may contain zero bytes. libcurl does not copy the body,
       so it must stay in place until the transfer is over. */
    lib->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)length);
    lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    lib->easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    lib->easy_setopt(curl, CURLOPT_NOPROGRESS, watch ? 0L : 1L);
    lib->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    lib->easy_setopt(curl, CURLOPT_XFERINFODATA, watch);
    /* Keeps libcurl from using signals for its time-outs, which is needed where several threads
       run. */
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    /* A redirect could lead to a host that hostAllowed has not checked. */
    lib->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    lib->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    lib->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    /* A host that stalls ends the transfer instead of holding the upload forever. */
    lib->easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lib->easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, (long)cloudkit_low_speed_time());
    /* A host that trickles just fast enough still ends with the upload's deadline. */
    if (deadline > 0) lib->easy_setopt(curl, CURLOPT_TIMEOUT_MS, (long)left);
    const CURLcode result = lib->easy_perform(curl);
    /* Not before the transfer ends, since libcurl uses the list without copying it. */
    lib->slist_free_all(headers);

    Qiniu_Error err;
    long status = 0;
    lib->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (result != CURLE_OK) {
        err = fail(self, TransportFailure, "transfer failed: %s", lib->easy_strerror(result));
    } else {
        cJSON* json = reply.data ? cJSON_Parse(reply.data) : NULL;
        if (status != 200) {
            const cJSON* message = cJSON_GetObjectItemCaseSensitive(json, "error");
            /* A null or non-object json yields no message here, and fail copies the text before
               the json is deleted. */
            err = fail(self, (int)status, "upload host answered: %s",
                       cJSON_IsString(message) ? message->valuestring : "no reason given");
            cJSON_Delete(json);
        } else if (!json) {
            err = fail(self, TransportFailure, "upload host answered no JSON%s", NULL);
        } else {
            *answer = json;
            err.code = 200;
            err.message = "OK";
        }
    }
    free(reply.data);
    return err;
}

/* Transport failures and the host's own failures are worth another try; a
 * refusal (bad token, bad name) is not. */
static int retryable(int code) { return code == TransportFailure || code >= 500; }

/* Repeats a request until it succeeds, is refused, or has used up its tries. The answer is set
   only on success, and the caller then owns it. */
static Qiniu_Error postWithRetries(Qiniu_Client* self, const char* url, const char* token, const char* body,
                                   size_t length, Progress* watch, int tries, int64_t deadline, cJSON** answer) {
    Qiniu_Error err;
    for (int attempt = 0;; ++attempt) {
        if (watch) watch->reported = 0;
        err = post(self, url, token, body, length, watch, deadline, answer);
        if (err.code == 200 || !retryable(err.code) || attempt >= tries) return err;
        /* Returns the real cause; another round would replace it with "upload timed out". */
        if (deadline > 0 && nowMs() >= deadline) return err;
    }
}

static int readFully(FILE* file, char* buffer, size_t length) {
    /* A short read counts as failure, so a file that shrank after its size was taken ends the
       upload. */
    return fread(buffer, 1, length, file) == length;
}

/* On success the code is 200 and ret points into the answer the client keeps. Failures found
   before the first request are only returned; notifyErr hears of failed requests. */
Qiniu_Error Qiniu_Rio_PutFile(Qiniu_Client* self, Qiniu_Io_PutRet* ret, const char* uptoken, const char* key,
                              const char* localFile, Qiniu_Rio_PutExtra* extra) {
    Qiniu_Rio_PutExtra none;
    memset(&none, 0, sizeof none);
    if (!extra) extra = &none;
    memset(ret, 0, sizeof *ret);
    if (!self->curl) return fail(self, BadFile, "client not initialised%s", NULL);
    if (!uptoken || !key || !localFile) return fail(self, BadFile, "missing token, key or file%s", NULL);
    /* Loaded when the client was made, which gave it its handle. */
    if (!extra->upHost || !hostAllowed(cloudkit_curl(), extra->upHost))
        return fail(self, BadFile, "upload host must be https (http only on loopback): %s",
                    extra->upHost ? extra->upHost : "none");

    FILE* file = fopen(localFile, "rb");
    if (!file) return fail(self, BadFile, "cannot open local file: %s", strerror(errno));
    struct stat info;
    /* Asks the open file, not the path, so the size belongs to the file being read. */
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        fclose(file);
        return fail(self, BadFile, "not a regular file%s", NULL);
    }

    /* Comes after the last early return, so that each count in is matched by the count out at the
       end. */
    cloudkit_put_begin();
    const int64_t deadline = self->timeoutMs > 0 ? nowMs() + self->timeoutMs : 0;
    const int64_t fileSize = info.st_size;
    const int blockSize = cloudkit_block_size();
    const int tries = extra->tryTimes > 0 ? extra->tryTimes : MaxTries;
    /* Rounds up: 10 MiB in blocks of 4 MiB makes 3, the last of 2 MiB. An empty file has none and
       goes straight to the final request with an empty body. */
    const size_t blocks = (size_t)((fileSize + blockSize - 1) / blockSize);
    char* buffer = malloc(blockSize > 0 ? (size_t)blockSize : 1);
    /* The contexts joined by "," make the body of the final request. */
    char* contexts = calloc(blocks * 64 + 1, 1);
    char url[4096];
    Qiniu_Error err = {200, "OK"};
    if (!buffer || !contexts) err = fail(self, BadFile, "out of memory%s", NULL);

    for (size_t block = 0; err.code == 200 && block < blocks; ++block) {
        /* Multiplied in 64 bits, since offsets in a large file do not fit an int. */
        const int64_t left = fileSize - (int64_t)block * blockSize;
        const int length = left < blockSize ? (int)left : blockSize;
        if (!readFully(file, buffer, (size_t)length)) {
            err = fail(self, BadFile, "cannot read local file: %s", strerror(errno));
            break;
        }
        snprintf(url, sizeof url, "%s/mkblk/%d", extra->upHost, length);
        Progress watch = {extra, (int)block, length, 0};
        cJSON* answer = NULL;
        err = postWithRetries(self, url, uptoken, buffer, (size_t)length, &watch, tries, deadline, &answer);
        const cJSON* ctx = cJSON_GetObjectItemCaseSensitive(answer, "ctx");
        /* Each block has 64 bytes in contexts; 60 characters and a comma take 61, so a longer
           context is turned down before it is appended. */
        if (err.code == 200 && (!cJSON_IsString(ctx) || strlen(ctx->valuestring) > 60))
            err = fail(self, TransportFailure, "upload host gave no block context%s", NULL);
        if (err.code != 200) {
            if (extra->notifyErr) extra->notifyErr(extra->notifyRecvr, (int)block, length, err);
            cJSON_Delete(answer);
            break;
        }
        if (block > 0) strcat(contexts, ",");
        strcat(contexts, ctx->valuestring);
        if (extra->notify) {
            Qiniu_Rio_BlkputRet done;
            memset(&done, 0, sizeof done);
            /* Valid only during the callback, as the answer is deleted right after it. */
            done.ctx = ctx->valuestring;
            done.offset = (unsigned int)length;
            extra->notify(extra->notifyRecvr, (int)block, length, &done);
        }
        cJSON_Delete(answer);
    }
    fclose(file);
    free(buffer);

    if (err.code == 200) {
        /* Encoded because a key may hold characters such as "/" that would split the URL's path. */
        char* encodedKey = cloudkit_base64url((const unsigned char*)key, strlen(key));
        snprintf(url, sizeof url, "%s/mkfile/%lld/key/%s", extra->upHost, (long long)fileSize,
                 encodedKey ? encodedKey : "");
        free(encodedKey);
        cJSON* answer = NULL;
        err = postWithRetries(self, url, uptoken, contexts, strlen(contexts), NULL, tries, deadline, &answer);
        if (err.code == 200) {
            /* Frees the previous answer, and with it the strings an earlier upload on this client
               returned. */
            cJSON_Delete(self->reply);
            self->reply = answer;
            const cJSON* hash = cJSON_GetObjectItemCaseSensitive(answer, "hash");
            const cJSON* storedKey = cJSON_GetObjectItemCaseSensitive(answer, "key");
            ret->hash = cJSON_IsString(hash) ? hash->valuestring : NULL;
            ret->key = cJSON_IsString(storedKey) ? storedKey->valuestring : NULL;
        } else if (extra->notifyErr) {
            /* The index one past the last block, with size 0, tells the receiver that the final
               request failed. */
            extra->notifyErr(extra->notifyRecvr, (int)blocks, 0, err);
        }
    }
    free(contexts);
    cloudkit_put_end();
    return err;
}
