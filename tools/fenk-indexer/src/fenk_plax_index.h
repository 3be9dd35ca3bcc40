#ifndef FENK_PLAX_INDEX_H
#define FENK_PLAX_INDEX_H

/* The flat interface of the index library: open a generation, search it,
 * prune old generations, read a file's karaoke-provider code, encode a
 * report as GCF and check an Ed25519 signature. Plain C; nothing here
 * throws, and no error text crosses it: a failed index call is explained by
 * the calling thread's diagnostic record. Every call runs on the caller's
 * thread; callbacks are called on it before the call returns. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One search row. The record and its texts belong to the library and are
 * valid only while the callback runs. */
typedef struct FenkPlaxIndexResult {
    uint32_t ordinal;
    const char* mediaPath;
    const char* cdgPath;   /* empty when the track has none */
    const char* artist;
    const char* title;
    const char* provider;  /* the provider code or empty */
} FenkPlaxIndexResult;

/* What the last open, search or prune begun on this thread did. The field
 * order and widths are shared with the application: never change them.
 * Operations: 1 open, 2 search, 3 prune. Outcomes: 1 success, 2 failed,
 * 3 internal failure, 4 success with rows skipped, 5 bound exceeded,
 * 6 work budget exceeded. */
typedef struct FenkPlaxIndexDiagnostic {
    uint32_t operation;
    uint32_t stage;
    uint32_t outcome;
    uint64_t inspectedEntries;
    uint64_t skippedEntries;
} FenkPlaxIndexDiagnostic;

/* One loaded, immutable generation; any number of threads may search it. */
typedef struct FenkPlaxIndex FenkPlaxIndex;

typedef void (*FenkPlaxIndexRowCallback)(const FenkPlaxIndexResult* row, void* user);
typedef void (*FenkReportOutputCallback)(const char* text, size_t length, void* user);

/* An index root or a generation directory; null on any failure. The caller
 * owns the handle and frees it with fenk_plax_index_close. */
FenkPlaxIndex* fenk_plax_index_open(const char* path);
/* Rows delivered (at most 2147483647), or -1. A search cut short by its work
 * budget is -1 with outcome 6, never a short or empty result. */
int32_t fenk_plax_index_search(const FenkPlaxIndex* index, const char* query, uint32_t distance, size_t limit,
                               FenkPlaxIndexRowCallback callback, void* user);
/* Null is accepted. Gives the handle's reserved memory back. */
void fenk_plax_index_close(FenkPlaxIndex* index);
/* The generation directory, owned by the handle; null for a null handle. */
const char* fenk_plax_index_generation(const FenkPlaxIndex* index);
/* Bytes admitted by all open indexes and running loads of the process. */
uint64_t fenk_plax_index_memory_bytes(void);
FenkPlaxIndexDiagnostic fenk_plax_index_diagnostic(void);
/* 0 when pruned; -1 when refused, busy or failed. */
int32_t fenk_plax_index_prune(const char* path);
size_t fenk_plax_index_query_limit(void);
size_t fenk_plax_index_result_limit(void);

/* 1: the code and a NUL are in the buffer; 0: the file has no provider
 * record; -1: the record is unusable or the arguments are. The buffer holds
 * an empty text for 0 and -1; it must have room for at least 4 bytes. */
int fenk_plax_read_provider(const char* path, char* buffer, size_t size);

/* A JSON text or a generic GCF document (1 byte to 64 MiB) as GCF text,
 * handed to `output` once; false, without a call, on any failure. */
bool fenk_report_encode_gcf(const uint8_t* input, size_t length, FenkReportOutputCallback output, void* user);

/* 1 when the 64-byte signature is a valid strict Ed25519 signature of the
 * message (at most 256 KiB) under the 32-byte key, else 0. */
int fenk_update_verify_ed25519(const uint8_t* publicKey, const uint8_t* signature, const uint8_t* message,
                               size_t length);

#ifdef __cplusplus
}
#endif

#endif
