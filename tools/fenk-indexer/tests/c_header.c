/* Compiled as C: the flat interface header must stay valid C. */
#include "fenk_plax_index.h"

size_t fenk_plax_index_header_row_bytes(void);
size_t fenk_plax_index_header_row_bytes(void) { return sizeof(FenkPlaxIndexResult) + sizeof(FenkPlaxIndexDiagnostic); }
