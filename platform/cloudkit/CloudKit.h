#ifndef LUMENARY_PLATFORM_CLOUDKIT_H
#define LUMENARY_PLATFORM_CLOUDKIT_H

/* A small stand-in for the cloud-storage vendor's C kit: the types and calls
 * the application uses, under the kit's names, so the real kit can take its
 * place. Uploads go in blocks to the upload host given in the put settings,
 * over https (plain http only to this machine's loopback address). */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _Qiniu_Error {
    int code; /* 200: success */
    const char* message;
} Qiniu_Error;

typedef struct _Qiniu_Mac {
    const char* accessKey;
    const char* secretKey;
} Qiniu_Mac;

typedef struct _Qiniu_RS_PutPolicy {
    const char* scope;    /* "bucket" or "bucket:key" */
    unsigned int expires; /* seconds the token stays valid; 0: an hour */
} Qiniu_RS_PutPolicy;

/* What one finished (or progressing) block reports. */
typedef struct _Qiniu_Rio_BlkputRet {
    const char* ctx;
    const char* checksum;
    unsigned int crc32;
    unsigned int offset; /* bytes of this block done */
    const char* host;
} Qiniu_Rio_BlkputRet;

typedef int (*Qiniu_Rio_FnNotify)(void* recvr, int blkIdx, int blkSize, Qiniu_Rio_BlkputRet* ret);
typedef int (*Qiniu_Rio_FnNotifyErr)(void* recvr, int blkIdx, int blkSize, Qiniu_Error err);

typedef struct _Qiniu_Rio_PutExtra {
    const char* mimeType;
    int tryTimes; /* retries of a failed block; 0: three */
    void* notifyRecvr;
    Qiniu_Rio_FnNotify notify;
    Qiniu_Rio_FnNotifyErr notifyErr;
    const char* upHost;
} Qiniu_Rio_PutExtra;

typedef struct _Qiniu_Io_PutRet {
    const char* hash; /* valid until Qiniu_Client_Cleanup */
    const char* key;
} Qiniu_Io_PutRet;

typedef struct _Qiniu_Client {
    void* curl;
    const Qiniu_Mac* mac;
    void* reply;   /* the last upload's answer, which Qiniu_Io_PutRet points into */
    char* message; /* text of the last error */
    size_t bufferSize;
    long timeoutMs; /* the whole of one upload, every block and retry in it; 0: none */
} Qiniu_Client;

void Qiniu_Global_Init(long flags);
/* Waits for uploads still running, then releases what Qiniu_Global_Init took. */
void Qiniu_Global_Cleanup(void);
void Qiniu_Use_Zone_Huabei(int useHttps);

void Qiniu_Client_InitMacAuth(Qiniu_Client* self, size_t bufferSize, Qiniu_Mac* mac);
void Qiniu_Client_InitNoAuth(Qiniu_Client* self, size_t bufferSize);
void Qiniu_Client_Cleanup(Qiniu_Client* self);
/* Bounds each upload of the client as a whole, however steadily the host
 * trickles: past it the upload ends with an error. 0 (the default): no bound
 * but the stall time-out. */
void Qiniu_Client_SetTimeout(Qiniu_Client* self, long timeoutMs);

/* The upload token for the policy, signed with the key pair; free with Qiniu_Free. */
char* Qiniu_RS_PutPolicy_Token(Qiniu_RS_PutPolicy* policy, Qiniu_Mac* mac);
void Qiniu_Free(void* p);

/* Uploads the file under the key in blocks; a failed block is retried from
 * that block, then notifyErr is called and its error returned. */
Qiniu_Error Qiniu_Rio_PutFile(Qiniu_Client* self, Qiniu_Io_PutRet* ret, const char* uptoken, const char* key,
                              const char* localFile, Qiniu_Rio_PutExtra* extra);

/* fprintf to stderr; "%E" prints a Qiniu_Error argument. */
void Qiniu_Stderr_Warn(const char* format, ...);

#ifdef __cplusplus
}
#endif

#endif
