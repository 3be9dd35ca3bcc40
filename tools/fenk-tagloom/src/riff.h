#pragma once

// RIFF/WAVE and AIFF chunk files: the INFO list and AIFF text chunks
// (read), and the ID3v2 chunk (read and written). Writing replaces only the
// ID3 chunk's span and the form size; the rest of the file moves through the
// staged replacement, never through memory as a whole.

#include "result.h"
#include "stream.h"
#include "tags.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fenk_tagloom::riff {

enum class Form { Wave, Aiff };

struct Chunk {
    std::string id;
    std::uint64_t offset = 0;  // where the identifier begins
    std::uint64_t size = 0;    // the stored data size
};

struct Layout {
    Form form = Form::Wave;
    std::uint64_t formSize = 0;
    std::uint64_t end = 0;  // end of the form's data within the stream
    std::vector<Chunk> chunks;
};

// Chunks after the first damaged one are not listed. Fails with "failed to
// parse <Wav|Aiff> file" when the form header is missing, or a stream
// sentence.
Result<Layout> read_layout(media::Stream& stream, Form form);

// The tags of the file: its ID3v2 chunk first, then the INFO list or the
// text chunks.
Result<std::vector<tags::Tag>> read_tags(media::Stream& stream, Form form);

// Replaces the first ID3 chunk, or appends one at the end of the form.
Status write_id3(media::Stream& stream, Form form, const tags::Tag& tag);

} // namespace fenk_tagloom::riff
