/*
 * Prepares and releases the client that carries one libcurl handle, the last answer and the last
 * error text between uploads. Initialising zeroes the struct without freeing anything, so a used
 * client must be cleaned up first, and a time-out is set after it.
 */
#include "platform/cloudkit/CloudKit.h"
#include "platform/cloudkit/CloudKitCurl.h"

#include <cjson/cJSON.h>

#include <stdlib.h>
#include <string.h>

void Qiniu_Client_InitMacAuth(Qiniu_Client* self, size_t bufferSize, Qiniu_Mac* mac) {
    memset(self, 0, sizeof *self);
    const CloudKitCurl* curl = cloudkit_curl();
    self->curl = curl ? curl->easy_init() : NULL;
    self->mac = mac;
    self->bufferSize = bufferSize;
}

void Qiniu_Client_InitNoAuth(Qiniu_Client* self, size_t bufferSize) {
    Qiniu_Client_InitMacAuth(self, bufferSize, NULL);
}

void Qiniu_Client_SetTimeout(Qiniu_Client* self, long timeoutMs) { self->timeoutMs = timeoutMs > 0 ? timeoutMs : 0; }

void Qiniu_Client_Cleanup(Qiniu_Client* self) {
    if (self->curl) cloudkit_curl()->easy_cleanup(self->curl);
    cJSON_Delete(self->reply);
    free(self->message);
    /* With the pointers cleared, a second clean-up finds nothing to free. */
    memset(self, 0, sizeof *self);
}
