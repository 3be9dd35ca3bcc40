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

/* Inspects a leading ID3v2 tag as one document (fields, custom entries,
 * pictures, raw frames, lyrics, chapters) and, with edits, delivers the
 * rewritten tag as raw output; the document always describes the tag as read.
 * A null edits pointer (length 0) inspects only. Nothing happens when the
 * callback is null. */
void fenk_tagloom_rich(const unsigned char* tag, size_t tagLength, const unsigned char* edits, size_t editsLength,
                       FenkTagloomResultCallback callback, void* user);

/* Reviews the conversion of a leading ID3v2 tag to version 2.3 or 2.4 under
 * the plan in the request's "__id3" member, after applying the request's
 * other members as rich edits; once no frame needs a decision, the converted
 * tag is the raw output. Nothing happens when the callback is null. */
void fenk_tagloom_compat(const unsigned char* tag, size_t tagLength, const unsigned char* request,
                         size_t requestLength, FenkTagloomResultCallback callback, void* user);

/* Whether a lyrics draft would be accepted against the lyric records of an
 * earlier inspection. No raw output. Nothing happens when the callback is
 * null. */
void fenk_tagloom_lyrics_validate(const unsigned char* request, size_t length, FenkTagloomResultCallback callback,
                                  void* user);

/* Whether a chapter draft would be accepted against the chapter records of
 * an earlier inspection. No raw output. Nothing happens when the callback is
 * null. */
void fenk_tagloom_chapters_validate(const unsigned char* request, size_t length, FenkTagloomResultCallback callback,
                                    void* user);

/* The repair plan a later chapter repair must approve. No raw output.
 * Nothing happens when the callback is null. */
void fenk_tagloom_chapters_repair_review(const unsigned char* request, size_t length,
                                         FenkTagloomResultCallback callback, void* user);

/* The whole tag length from at most the first 10 bytes of a file: 0 without
 * a tag, -1 when the header is refused. */
int64_t fenk_tagloom_extent(const unsigned char* bytes, size_t length);

/* Re-encodes a JSON or generic GCF document in format 0 (compact JSON),
 * 1 (GCF) or 2 (the shorter). True exactly when the callback was called. */
bool fenk_tagloom_transcode(const unsigned char* data, size_t length, uint32_t format,
                            FenkTagloomBytesCallback callback, void* user);

/* Inspects an ID3v1 tail (the last at most 128 bytes of a file) or, with a
 * plan (JSON or generic GCF: preserve, sync or remove), reviews it and
 * delivers the bytes to write at the end of the file as raw output: the new
 * tail of a ready sync, the given tail for preserve, nothing otherwise. A
 * null plan inspects only. Touches no file. Nothing happens when the
 * callback is null. */
void fenk_tagloom_id3v1(const unsigned char* tail, size_t tailLength, const unsigned char* plan, size_t planLength,
                        FenkTagloomResultCallback callback, void* user);

/* Reviews the ID3v1 plan held in the draft's "__id3v1" member against the
 * leading ID3v2 tag as the rest of the draft (a rich edit) would leave it;
 * a sync takes its seven fields from that tag. Raw output as for
 * fenk_tagloom_id3v1; no ID3v2 bytes are handed back. Nothing happens when
 * the callback is null. */
void fenk_tagloom_id3v1_draft(const unsigned char* tag, size_t tagLength, const unsigned char* tail,
                              size_t tailLength, const unsigned char* draft, size_t draftLength,
                              FenkTagloomResultCallback callback, void* user);

/* Parses LRC text into cues and metadata tags, or formats them back into
 * LRC text, as one request document. No raw output. Nothing happens when the
 * callback is null. */
void fenk_tagloom_lrc(const unsigned char* request, size_t requestLength, FenkTagloomResultCallback callback,
                      void* user);

/* Proposes a file name from a template and metadata fields; touches no
 * file. No raw output. Nothing happens when the callback is null. */
void fenk_tagloom_filename(const unsigned char* request, size_t requestLength, FenkTagloomResultCallback callback,
                           void* user);

#ifdef __cplusplus
}
#endif
