/*
 * Holds the process-wide state of the uploads: the number now running and the two settings, all
 * guarded by one mutex. Each upload counts itself in and out, and the global clean-up waits for
 * the count to reach zero before it ends libcurl.
 */
#include "platform/cloudkit/CloudKit.h"
#include "platform/cloudkit/CloudKitCurl.h"
#include "platform/cloudkit/CloudKitInternal.h"
#include "platform/cloudkit/CloudKitTesting.h"

#include <pthread.h>

static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t idle = PTHREAD_COND_INITIALIZER;
static int running_puts = 0;
static int block_size = CloudKit_DefaultBlockSize;
static int low_speed_time = CloudKit_DefaultLowSpeedTime;

/* libcurl is loaded and initialised with the first client (CloudKitCurl). */
void Qiniu_Global_Init(long flags) { (void)flags; }

void Qiniu_Global_Cleanup(void) {
    /* The wait gives up the mutex while it sleeps, so cloudkit_put_end can count down, and the
       loop checks the count again after each wake-up. */
    pthread_mutex_lock(&mutex);
    while (running_puts > 0) pthread_cond_wait(&idle, &mutex);
    pthread_mutex_unlock(&mutex);
    cloudkit_curl_cleanup();
}

/* The zone only names default hosts; every upload here names its host. */
void Qiniu_Use_Zone_Huabei(int useHttps) { (void)useHttps; }

void cloudkit_put_begin(void) {
    pthread_mutex_lock(&mutex);
    ++running_puts;
    pthread_mutex_unlock(&mutex);
}

void cloudkit_put_end(void) {
    pthread_mutex_lock(&mutex);
    /* Only the last upload wakes the waiter: going from 2 to 1 signals nothing, from 1 to 0 does. */
    if (--running_puts == 0) pthread_cond_broadcast(&idle);
    pthread_mutex_unlock(&mutex);
}

int cloudkit_block_size(void) {
    pthread_mutex_lock(&mutex);
    const int size = block_size;
    pthread_mutex_unlock(&mutex);
    return size;
}

int cloudkit_low_speed_time(void) {
    pthread_mutex_lock(&mutex);
    const int seconds = low_speed_time;
    pthread_mutex_unlock(&mutex);
    return seconds;
}

void CloudKit_SetBlockSize(int bytes) {
    pthread_mutex_lock(&mutex);
    block_size = bytes > 0 ? bytes : CloudKit_DefaultBlockSize;
    pthread_mutex_unlock(&mutex);
}

void CloudKit_SetLowSpeedTime(int seconds) {
    pthread_mutex_lock(&mutex);
    low_speed_time = seconds > 0 ? seconds : CloudKit_DefaultLowSpeedTime;
    pthread_mutex_unlock(&mutex);
}
