#pragma once

// Kernels that validate an imported DJ profile: whether its root is
// importable, which venues to import, and whether one settings object obeys
// the settings schema (answered with the exact sentence the operator sees).
// The importer flattens each settings object into schema nodes; the kernel
// holds the whole settings vocabulary.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A borrowed UTF-16 text; `data` is 2-byte aligned and null only when empty.
typedef struct FenkProfileTextView {
    const uint16_t* data;
    uint64_t length;
} FenkProfileTextView;

// JSON kinds of a node.
enum {
    FENK_PROFILE_NULL = 0,
    FENK_PROFILE_BOOLEAN = 1,
    FENK_PROFILE_NUMBER = 2,
    FENK_PROFILE_STRING = 3,
    FENK_PROFILE_ARRAY = 4,
    FENK_PROFILE_OBJECT = 5,
};

// Node flags.
enum {
    FENK_PROFILE_NORMALIZED = 1,
    FENK_PROFILE_LISTED = 2,
    FENK_PROFILE_KNOWN_ACTION = 4,
    FENK_PROFILE_SEQUENCE_VALID = 8,
};

// One JSON value of the settings object, in pre-order; node 0 is the object.
typedef struct FenkProfileSchemaNode {
    FenkProfileTextView key;
    FenkProfileTextView text;
    FenkProfileTextView normalizedText;
    FenkProfileTextView detailText;
    double value;
    double normalizedValue;
    uint64_t subtreeEnd; // one past the node's last descendant
    int32_t kind;
    uint32_t flags;
} FenkProfileSchemaNode;

// Groups of rules (values of `stage`).
enum {
    FENK_PROFILE_STAGE_KNOWN = 0,
    FENK_PROFILE_STAGE_BOOL = 1,
    FENK_PROFILE_STAGE_COLOR = 2,
    FENK_PROFILE_STAGE_STRING_CHOICE = 3,
    FENK_PROFILE_STAGE_NUMBER_OBJECT = 4,
    FENK_PROFILE_STAGE_REGISTRY = 5,
    FENK_PROFILE_STAGE_NUMERIC = 6,
    FENK_PROFILE_STAGE_TEXT_VALUE = 7,
    FENK_PROFILE_STAGE_HOTKEY = 8,
    FENK_PROFILE_STAGE_STRING_LIST = 9,
    FENK_PROFILE_STAGE_NUMBER_LIST = 10,
    FENK_PROFILE_STAGE_FILLER_PLAYLISTS = 11,
    FENK_PROFILE_STAGE_ALL = 12,
};

typedef struct FenkProfileSchemaContext {
    int32_t textFieldLimit;
    int32_t textFieldLength;
    int32_t playlistTrackLimit;
    int32_t playlistNameLength;
    int32_t equalizerBandLimit;
    int32_t wordLimitMinimum;
    int32_t wordLimitMaximum;
    int32_t stage;
} FenkProfileSchemaContext;

typedef struct FenkProfileMessageOut {
    const uint16_t* data;
    uint64_t length; // 0 when the settings were accepted
} FenkProfileMessageOut;

typedef struct FenkProfileMessage FenkProfileMessage;

// The handle owning the sentence that `out` views, or null when the node
// array itself is refused.
FenkProfileMessage* fenk_core_profile_settings(const FenkProfileSchemaNode* nodes, uint64_t count,
                                               const FenkProfileSchemaContext* context,
                                               const uint16_t* name, uint64_t nameLength,
                                               FenkProfileMessageOut* out);
// Null is accepted.
void fenk_core_profile_message_free(FenkProfileMessage* message);

// Root facts.
enum {
    FENK_PROFILE_SCHEMA_MATCHES = 1,
    FENK_PROFILE_SETTINGS_ONLY = 2,
    FENK_PROFILE_OWN_PROFILE_ACTIVE = 4,
    FENK_PROFILE_HAS_PROFILE = 8,
    FENK_PROFILE_HAS_SETTINGS = 16,
};

// 0 importable; 1 unsupported format; 2 own profile needed; 3 no profile
// data; 4 no saved settings.
uint32_t fenk_core_profile_import_root(uint32_t facts);

// Venue facts.
enum {
    FENK_PROFILE_VENUE_IS_OBJECT = 1,
    FENK_PROFILE_VENUE_HAS_SETTINGS = 2,
};

// Writes the indices of up to 100 importable venues and answers their
// number, or SIZE_MAX when the arguments are refused.
uint64_t fenk_core_profile_venues(const uint8_t* facts, uint64_t count, uint64_t* indices,
                                  uint64_t capacity);

#ifdef __cplusplus
}
#endif
