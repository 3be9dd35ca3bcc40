#pragma once

// MPEG audio and ADTS streams: frame sync recognition, the leading ID3v2
// tag and the tags at the end (APEv2, ID3v1), read in that order.

#include "result.h"
#include "stream.h"
#include "tags.h"

#include <string_view>
#include <vector>

namespace fenk_tagloom::mpeg {

// A plausible MPEG audio frame header (version, layer, bitrate and sample
// rate all valid) in the first four bytes.
bool frame_header(std::string_view b);
// An ADTS header (sync, layer 0) in the first two bytes.
bool adts_header(std::string_view b);

Result<std::vector<tags::Tag>> read_tags(media::Stream& stream);

} // namespace fenk_tagloom::mpeg
