/*
 * Reads a JPEG's width and height through libjpeg from bytes in memory, decoding no pixels. read
 * turns away null or empty input, and readHeader turns libjpeg's fatal errors into a false return
 * by way of setjmp and longjmp.
 */
#include "reader/engine/local/JpegSize.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// libjpeg's own error handler ends the process; this one jumps back instead.
struct ErrorManager {
    // Has to stay the first member: onError casts the jpeg_error_mgr pointer it gets from libjpeg
    // to the whole ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf back;
};

void onError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->back, 1); }

void quiet(j_common_ptr) {}

// Only plain C data lives across the jump.
bool readHeader(const unsigned char* bytes, unsigned long size, unsigned* width, unsigned* height)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.output_message = quiet;
    // Set before the first libjpeg call that can fail, as onError needs a filled buffer to jump
    // to.
    if (setjmp(errors.back) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, size);
    const bool ok = jpeg_read_header(&info, FALSE) == JPEG_HEADER_OK;
    if (ok) {
        *width = info.image_width;
        *height = info.image_height;
    }
    jpeg_destroy_decompress(&info);
    return ok;
}

}  // namespace

ReaderImageSizeHY JpegSize::read(const unsigned char* bytes, std::size_t size)
{
    unsigned width = 0;
    unsigned height = 0;
    if (bytes == nullptr || size == 0 || !readHeader(bytes, static_cast<unsigned long>(size), &width, &height)) {
        return ReaderImageSizeHY(0, 0);
    }
    return ReaderImageSizeHY(static_cast<int>(width), static_cast<int>(height));
}
