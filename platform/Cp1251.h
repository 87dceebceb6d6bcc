// Conversion between UTF-8 (how VEXA holds texts in memory and in its source)
// and the Cyrillic Windows code page 1251 (how every task and result file is
// stored). Every one of the 256 bytes round-trips: the single byte that 1251
// leaves undefined (0x98) maps to U+0098 and back.
#pragma once

#include <string>
#include <string_view>

// Bytes in code page 1251 -> UTF-8.
std::string Cp1251ToUtf8(std::string_view bytes);

// UTF-8 -> code page 1251. A character that 1251 cannot hold, and a byte that
// is not valid UTF-8, become '?'.
std::string Utf8ToCp1251(std::string_view utf8);
// The same, appended to out (the result files' writer converts so, without a
// text of its own per line).
void AppendCp1251(std::string& out, std::string_view utf8);

// Number of characters (code points) of a UTF-8 text, and its first n of them.
std::size_t Utf8Length(std::string_view utf8);
std::string Utf8Prefix(std::string_view utf8, std::size_t n);
