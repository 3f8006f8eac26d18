/*
 * Builds the signed token that authorises an upload. The policy becomes JSON with an absolute
 * deadline, the JSON becomes base64url, and the signature is made over that encoded text, not over
 * the JSON itself. The encoder also serves the upload code, for the key in its final request.
 */
#include "platform/cloudkit/CloudKit.h"
#include "platform/cloudkit/CloudKitCrypto.h"
#include "platform/cloudkit/CloudKitInternal.h"

#include <cjson/cJSON.h>

#include <stdlib.h>
#include <string.h>
#include <time.h>

char* cloudkit_base64url(const unsigned char* data, size_t length) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    /* Four characters for each started group of three bytes, plus the terminator: a 20-byte digest
       needs 7 * 4 + 1 = 29. */
    char* text = malloc((length + 2) / 3 * 4 + 1);
    if (!text) return NULL;
    size_t out = 0;
    for (size_t i = 0; i < length; i += 3) {
        /* Packs up to three bytes into 24 bits, with zeros for bytes past the end; the single byte
           0x4D comes out as "TQ==". */
        const unsigned value = (unsigned)data[i] << 16 | (i + 1 < length ? (unsigned)data[i + 1] << 8 : 0)
                               | (i + 2 < length ? data[i + 2] : 0);
        text[out++] = alphabet[value >> 18 & 63];
        text[out++] = alphabet[value >> 12 & 63];
        text[out++] = i + 1 < length ? alphabet[value >> 6 & 63] : '=';
        text[out++] = i + 2 < length ? alphabet[value & 63] : '=';
    }
    text[out] = '\0';
    return text;
}

/* accessKey ":" base64url(HMAC-SHA1(secretKey, encodedPolicy)) ":" encodedPolicy,
 * where encodedPolicy is base64url of the policy JSON with its deadline. */
char* Qiniu_RS_PutPolicy_Token(Qiniu_RS_PutPolicy* policy, Qiniu_Mac* mac) {
    if (!policy || !policy->scope || !mac || !mac->accessKey || !mac->secretKey) return NULL;
    cJSON* json = cJSON_CreateObject();
    cJSON_AddStringToObject(json, "scope", policy->scope);
    const unsigned int expires = policy->expires ? policy->expires : 3600;
    /* Counted from this machine's clock: at time 1000 an expiry of 0 gives the deadline 4600. */
    cJSON_AddNumberToObject(json, "deadline", (double)(time(NULL) + expires));
    char* text = cJSON_PrintUnformatted(json);
    cJSON_Delete(json);
    if (!text) return NULL;

    char* encoded = cloudkit_base64url((const unsigned char*)text, strlen(text));
    cJSON_free(text);
    if (!encoded) return NULL;
    unsigned char digest[CloudKit_Sha1Size];
    char* signature = cloudkit_hmac_sha1(mac->secretKey, (const unsigned char*)encoded, strlen(encoded), digest)
                          ? cloudkit_base64url(digest, CloudKit_Sha1Size)
                          : NULL;
    char* token = NULL;
    if (signature) {
        /* The 3 covers the two colons and the terminator. */
        const size_t size = strlen(mac->accessKey) + strlen(signature) + strlen(encoded) + 3;
        token = malloc(size);
        if (token) {
            strcpy(token, mac->accessKey);
            strcat(token, ":");
            strcat(token, signature);
            strcat(token, ":");
            strcat(token, encoded);
        }
    }
    free(signature);
    free(encoded);
    /* Null when the signature or an allocation failed; otherwise the caller owns the text. */
    return token;
}

void Qiniu_Free(void* p) { free(p); }
