#pragma once

// MPEG audio and ADTS streams: frame sync recognition, the leading ID3v2
// tag and the tags at the end (APEv2, ID3v1), read in that order.

#include "result.h"
#include "stream.h"
#include "tags.h"

#include <string_view>
#include <vector>

namespace fenk_tagloom::mpeg {

// The length of the MPEG audio frame whose header (version, layer, bitrate
// and sample rate all valid) starts `b`, or 0 when there is none.
std::size_t frame_length(std::string_view b);
// The length of the ADTS frame whose header (sync, layer 0) starts `b`, or 0.
std::size_t adts_length(std::string_view b);

Result<std::vector<tags::Tag>> read_tags(media::Stream& stream);

} // namespace fenk_tagloom::mpeg
