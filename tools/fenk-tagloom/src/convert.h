#pragma once

// Conversion of single ID3v2 frames between versions 2.3 and 2.4: text
// re-encoding, date and genre rewriting, frame and tag serialisation, the
// duplicate key of text frames, and the private archive that carries an
// original frame byte for byte inside a PRIV frame until the tag returns to
// the version it came from. Pure functions over bytes; any thread.

#include "id3.h"
#include "result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fenk_tagloom::compat {

inline constexpr std::string_view kFlagsNeedDecision = "Frame flags require an explicit archive or discard decision";
inline constexpr std::string_view kMissingEncoding = "Missing encoding";
inline constexpr std::string_view kNoRepresentation = "Frame has no supported representation in the target version";
inline constexpr std::string_view kAmbiguousSlashes =
    "Legacy slash-separated credits are ambiguous; choose literal text or separate entries";
inline constexpr std::string_view kLegacyYear = "Legacy year is not a single four-digit year";
inline constexpr std::string_view kOrderedList = "ID3v2.3 cannot represent this ordered value list";
inline constexpr std::string_view kOriginalYearOnly = "ID3v2.3 retains only the original release year";
inline constexpr std::string_view kManyTimestamps =
    "Multiple recording timestamps require an archive or first-value decision";
inline constexpr std::string_view kMusicianCredits = "Musician credits have no distinct ID3v2.3 frame";
inline constexpr std::string_view kCreditPairs = "Involved-person entries must be role/name pairs";
inline constexpr std::string_view kForeignCredits = "Credit frame is not native to the source version";
inline constexpr std::string_view kOneCustomValue = "ID3v2.3 custom text supports only one value";
inline constexpr std::string_view kTruncatedLanguage = "Truncated language text";
inline constexpr std::string_view kNoPictureType = "Missing picture type";
inline constexpr std::string_view kTruncatedSylt = "Truncated synchronized lyrics";
inline constexpr std::string_view kTruncatedTimestamp = "Truncated lyrics timestamp";
inline constexpr std::string_view kTruncatedOwnership = "Truncated ownership date";
inline constexpr std::string_view kTruncatedCommercial = "Truncated commercial date";
inline constexpr std::string_view kMissingReceipt = "Missing receipt type";
inline constexpr std::string_view kNotLatin1 = "Text is not representable in Latin-1";
inline constexpr std::string_view kInvalidTimestamp = "Invalid recording timestamp";
inline constexpr std::string_view kTimestampPrecision = "ID3v2.3 cannot retain this timestamp's complete precision";
inline constexpr std::string_view kAmbiguousGenre = "Ambiguous legacy genre reference";
inline constexpr std::string_view kFreeFormGenres = "ID3v2.3 cannot retain multiple free-form genres in this order";
inline constexpr std::string_view kConvertedTooLarge = "Converted ID3 tag exceeds 16 MiB";

// Frames copied unchanged, frames whose text parts are re-encoded, and the
// text frames each version defines. Lists separated by white space.
inline constexpr std::string_view kOpaqueFrames = "AENC ENCR ETCO GRID MCDI MLLT PCNT POPM POSS PRIV RBUF RVRB SYTC UFID";
inline constexpr std::string_view kUrlFrames = "WCOM WCOP WOAF WOAR WOAS WORS WPAY WPUB";
inline constexpr std::string_view kStructuredFrames = "APIC COMM USLT USER WXXX GEOB SYLT OWNE COMR";
inline constexpr std::string_view kTextFrames3 =
    "TALB TBPM TCOM TCON TCOP TDAT TDLY TENC TEXT TFLT TIME TIT1 TIT2 TIT3 TKEY TLAN TLEN TMED TOAL TOFN TOLY TOPE "
    "TORY TOWN TPE1 TPE2 TPE3 TPE4 TPOS TPUB TRCK TRDA TRSN TRSO TSIZ TSRC TSSE TYER";
inline constexpr std::string_view kTextFrames4 =
    "TALB TBPM TCOM TCON TCOP TDEN TDLY TDOR TDRC TDRL TDTG TENC TEXT TFLT TIPL TIT1 TIT2 TIT3 TKEY TLAN TLEN TMCL "
    "TMED TMOO TOAL TOFN TOLY TOPE TOWN TPE1 TPE2 TPE3 TPE4 TPOS TPRO TPUB TRCK TRSN TRSO TSOA TSOP TSOT TSRC TSSE "
    "TSST";
// Version 2.3 wrote several credited people into one value with slashes.
inline constexpr std::string_view kLegacyCreditLists = "TCOM TEXT TOLY TOPE TPE1";

// The fixed owner of archive PRIV frames: archives are recognised by it, so
// it must never change.
inline constexpr std::string_view kArchiveOwner = "org.fenk.tagloom.id3.original";
inline constexpr std::string_view kArchiveMagic = "KRB1";

// The archive prefix: owner, its terminator and the magic.
std::string archive_prefix();

// Target version and the encoding byte of converted text (0, 1 or 3).
struct Encoder {
    std::uint8_t version = 4;
    std::uint8_t encoding = 3;

    // The encoding byte followed by the text; values of a list are joined
    // with U+0000 beforehand, so only the first carries a byte-order mark.
    Result<std::string> text(std::string_view utf8Text) const;
    // The text in the encoding, without terminator.
    static Result<std::string> string(std::uint8_t encoding, std::string_view utf8Text);
    static Result<std::string> terminated(std::uint8_t encoding, std::string_view utf8Text);
};

// (identifier, payload) pairs; payloads carry no frame header.
using FrameList = std::vector<std::pair<std::string, std::string>>;

// Resolutions other than "first", "split", "literal" and "reduce" behave like
// "auto".
Result<FrameList> convert_frame(const Frame& frame, std::uint8_t source, const Encoder& encoder,
                                std::string_view resolution);

bool date_valid(std::string_view year, std::string_view dayMonth);
bool time_valid(std::string_view hourMinute);
// (TYER|TDAT|TIME, text) pairs of a 2.4 timestamp; with reduce, the parts
// that do not fit are left out instead of refused.
Result<std::vector<std::pair<std::string, std::string>>> downgrade_date(std::string_view timestamp, bool reduce);
Result<std::vector<std::string>> genre_upgrade(std::string_view legacy);
Result<std::string> genre_downgrade(const std::vector<std::string>& values);

// Always with a header of the target version's size form.
std::string frame_bytes(std::string_view id, std::string_view payload, std::array<std::uint8_t, 2> flags,
                        std::uint8_t target);
// Header without extended header, padding or footer, then the frames.
Result<std::string> tag_bytes(std::uint8_t version, std::string_view frames);

// The key under which two text frames of one tag would collide.
std::optional<std::string> identity(std::string_view id, std::string_view frameBytes);

// A complete PRIV frame for the target holding the original frame; an
// archive is never wrapped twice.
std::string archive(const Frame& frame, std::uint8_t source, std::uint8_t target);
// The archived frame when the PRIV frame is an archive made from a tag of
// the target version and its content reads as exactly one frame.
std::optional<Frame> restore(const Frame& frame, std::uint8_t target);

bool has(std::string_view list, std::string_view id);

} // namespace fenk_tagloom::compat
