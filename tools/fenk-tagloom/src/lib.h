#pragma once

/* The tag library's flat entry points. Each call runs to its end on the
 * caller's thread and delivers exactly one result document (compact JSON)
 * through the callback before it returns; nothing is kept between calls and
 * no exception passes. Buffers handed to a callback belong to the library and
 * are released when the callback returns. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* document, its length, raw output (not to be read when its length is 0),
 * its length, the caller's user pointer. */
typedef void (*FenkTagloomResultCallback)(const char* document, size_t documentLength,
                                          const unsigned char* raw, size_t rawLength, void* user);

typedef void (*FenkTagloomBytesCallback)(const unsigned char* bytes, size_t length, void* user);

/* Reads the basic fields of a leading ID3v2 tag and, with edits, delivers the
 * rewritten tag as raw output. A null edits pointer (length 0) reads only.
 * Nothing happens when the callback is null. */
void fenk_tagloom_process(const unsigned char* tag, size_t tagLength, const unsigned char* edits,
                          size_t editsLength, FenkTagloomResultCallback callback, void* user);

/* The whole tag length from at most the first 10 bytes of a file: 0 without
 * a tag, -1 when the header is refused. */
int64_t fenk_tagloom_extent(const unsigned char* bytes, size_t length);

/* Re-encodes a JSON or generic GCF document in format 0 (compact JSON),
 * 1 (GCF) or 2 (the shorter). True exactly when the callback was called. */
bool fenk_tagloom_transcode(const unsigned char* data, size_t length, uint32_t format,
                            FenkTagloomBytesCallback callback, void* user);

#ifdef __cplusplus
}
#endif
