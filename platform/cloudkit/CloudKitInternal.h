#ifndef LUMENARY_PLATFORM_CLOUDKIT_INTERNAL_H
#define LUMENARY_PLATFORM_CLOUDKIT_INTERNAL_H

#include <stddef.h>

/* Shared between the kit's files. */

enum { CloudKit_DefaultBlockSize = 4 * 1024 * 1024, CloudKit_DefaultLowSpeedTime = 30 };

int cloudkit_block_size(void);
int cloudkit_low_speed_time(void);
/* Counts an upload in and out, so global clean-up can wait for it. */
void cloudkit_put_begin(void);
void cloudkit_put_end(void);

/* base64url with padding, malloc'd. */
char* cloudkit_base64url(const unsigned char* data, size_t length);

#endif
