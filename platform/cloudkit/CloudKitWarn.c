/*
 * Writes one message to stderr and ends it with a newline. Ordinary characters are copied through,
 * while each percent sequence is cut out as a small format string of its own, whose conversion
 * letter and length decide the type taken from the argument list. Arguments are consumed in format
 * order, so callers must pass exactly the types the format names.
 */
#include "platform/cloudkit/CloudKit.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

/* Walks the format one conversion at a time so that "%E" can take a
 * Qiniu_Error; every other conversion goes to fprintf with its argument. */
void Qiniu_Stderr_Warn(const char* format, ...) {
    va_list args;
    va_start(args, format);
    for (const char* p = format; *p;) {
        if (*p != '%') {
            fputc(*p++, stderr);
            continue;
        }
        const char* start = p++;
        while (*p && strchr("-+ #0123456789.", *p)) ++p;
        /* For "%-5lld" the flag loop has passed "-5", length becomes "ll" and conversion 'd'. Two
           characters at most are stored, so the zeroed third ends the string. */
        char length[3] = {0};
        while (*p && strchr("hlzjt", *p) && strlen(length) < 2) length[strlen(length)] = *p++;
        const char conversion = *p ? *p++ : '\0';
        char directive[32];
        /* Keeps at most 31 characters, leaving room for the terminator. */
        const size_t directiveLength = (size_t)(p - start) < sizeof directive ? (size_t)(p - start) : sizeof directive - 1;
        memcpy(directive, start, directiveLength);
        directive[directiveLength] = '\0';
        switch (conversion) {
        case 'E': {
            const Qiniu_Error err = va_arg(args, Qiniu_Error);
            fprintf(stderr, "E{code: %d, message: %s}", err.code, err.message ? err.message : "");
            break;
        }
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c':
            if (strcmp(length, "ll") == 0) fprintf(stderr, directive, va_arg(args, long long));
            else if (strcmp(length, "l") == 0) fprintf(stderr, directive, va_arg(args, long));
            else if (strcmp(length, "z") == 0) fprintf(stderr, directive, va_arg(args, size_t));
            else fprintf(stderr, directive, va_arg(args, int));
            break;
        case 'f': case 'g': case 'e': case 'G':
            fprintf(stderr, directive, va_arg(args, double));
            break;
        case 's':
            fprintf(stderr, directive, va_arg(args, const char*));
            break;
        case 'p':
            fprintf(stderr, directive, va_arg(args, void*));
            break;
        case '%':
            fputc('%', stderr);
            break;
        default:
            /* No argument is taken here; the sequence is printed as it stands, as is a lone '%' at
               the end. */
            fputs(directive, stderr);
        }
    }
    fputc('\n', stderr);
    va_end(args);
}
