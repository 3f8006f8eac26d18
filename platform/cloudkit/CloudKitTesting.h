#ifndef LUMENARY_PLATFORM_CLOUDKIT_TESTING_H
#define LUMENARY_PLATFORM_CLOUDKIT_TESTING_H

/* Settings of the stand-in that tests change; the application never does. */

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes per block; 0 restores the kit's 4 MiB. */
void CloudKit_SetBlockSize(int bytes);
/* Seconds a transfer may move (almost) nothing before it is ended; 0 restores 30. */
void CloudKit_SetLowSpeedTime(int seconds);

#ifdef __cplusplus
}
#endif

#endif
