#pragma once
// Text values of PDF files. Inside the system a text is "local text": CP932
// bytes. String values of a source file (literal or hexadecimal, plain bytes
// or UTF-16BE behind the mark FE FF) are decoded into it, and texts written to
// the output become UTF-16BE literal-string bodies again.

#include <string>
#include <string_view>

#include "platform/Streams.h"

// Reads the next string value found at or after the stream's position, passing
// over every byte before its "(" or "<", and leaves the stream just after the
// value (or at the end of the data). UTF-16 values are converted code unit by
// code unit; a unit that is not one printable local character becomes "?".
// A plain value keeps its bytes when AllowLocalText is true; otherwise every
// byte but CR, LF and 0x20..0x7E becomes "?". Never raises: any failure gives
// the empty text.
std::string ReadTextString(TStream& stream, bool AllowLocalText);

// The body of a literal string holding `local` as UTF-16BE behind the escaped
// mark "\376\377", made only of the bytes 0x20..0x7F; the caller adds the
// parentheses. The text ends at its first zero byte; the empty text gives the
// empty body. Never raises.
std::string EncodeTextString(std::string_view local);

// The text of a string value as written ("(...)" or "<...>") as UTF-8 with
// every character kept: UTF-16BE behind the mark FE FF (surrogate pairs
// joined, a leading language marker dropped) and UTF-8 behind EF BB BF. A
// value without a mark is read as ReadTextString reads it, then converted
// from local text. Never raises.
std::string TextStringToUtf8(std::string_view written, bool AllowLocalText);

// EncodeTextString for a text that local text cannot hold: the body of a
// literal string holding `text` as UTF-16BE behind "\376\377", made only of
// the bytes 0x20..0x7F. The empty text gives the empty body.
std::string EncodeUnicodeTextString(std::u16string_view text);
