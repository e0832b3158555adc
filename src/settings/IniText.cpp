/*
 * Reads and writes INI text kept in memory as UTF-8 lines grouped into sections. ParseIniText
 * takes the encoding from the mark, decodes to UTF-8, splits the lines and files each under the
 * latest section header. FormatIniText rebuilds the bytes in the recorded encoding. Lookups and
 * updates search sections and key lines from the end, so the last match counts, and names are
 * compared with ASCII case folded. Key lines are stored as trimmed "key=value", the same shape
 * SetIniValue writes, so what is written reads back the same.
 */
#include "settings/IniText.h"

#include <algorithm>

namespace glintmend {

namespace {

// ---- decoding -------------------------------------------------------------

void AppendUtf8(std::string& out, std::uint32_t cp) {
  // Encodes any value, lone surrogates included, without validation; for example U+00E9 gives C3
  // A9.
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {  // unpaired surrogates too
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    // Values here come only from DecodeUtf16 pairs, at most U+10FFFF, so the lead byte stays
    // within F0..F4.
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

// Up to the first NUL unit; an odd last byte is no unit.
std::string DecodeUtf16(std::span<const std::uint8_t> bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() / 2);
  const auto unit = [&](std::size_t i) -> std::uint32_t {
    return bigEndian ? std::uint32_t(bytes[i] << 8 | bytes[i + 1])
                     : std::uint32_t(bytes[i + 1] << 8 | bytes[i]);
  };
  // i + 1 < size leaves an odd last byte out.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const std::uint32_t u = unit(i);
    if (u == 0) break;
    // A high surrogate is paired only when a whole second unit follows and it is a low surrogate.
    // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    // Any other unit, an unpaired surrogate included, is written as its own 1- to 3-byte form,
    // which EncodeUtf16 turns back into the same unit.
    AppendUtf8(out, u);
  }
  return out;
}

std::string DecodeText(std::span<const std::uint8_t> bytes, TIniEncoding& encoding) {
  const auto startsWith = [&](std::initializer_list<std::uint8_t> mark) {
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
  };
  // The mark is dropped from the text and recorded in encoding, so that FormatIniText can write it
  // back.
  if (startsWith({0xFF, 0xFE})) {
    encoding = TIniEncoding::Utf16Le;
    return DecodeUtf16(bytes.subspan(2), false);
  }
  if (startsWith({0xFE, 0xFF})) {
    encoding = TIniEncoding::Utf16Be;
    return DecodeUtf16(bytes.subspan(2), true);
  }
  if (startsWith({0xEF, 0xBB, 0xBF})) {
    encoding = TIniEncoding::Utf8;
    bytes = bytes.subspan(3);
  } else {
    encoding = TIniEncoding::Plain;
  }
  // Plain and UTF-8 text end at the first NUL byte, as UTF-16 text ends at its first NUL unit. The
  // bytes are copied without validation, so invalid UTF-8 survives.
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t(0));
  return std::string(bytes.begin(), end);
}

// ---- encoding -------------------------------------------------------------

void AppendUnit(std::vector<std::uint8_t>& out, std::uint32_t u, bool bigEndian) {
  // Only the low 16 bits are written; the callers pass units below 0x10000.
  const auto high = std::uint8_t(u >> 8), low = std::uint8_t(u & 0xFF);
  out.push_back(bigEndian ? high : low);
  out.push_back(bigEndian ? low : high);
}

// The inverse of DecodeUtf16; a byte that starts no valid sequence becomes
// U+FFFD.
void EncodeUtf16(std::string_view text, bool bigEndian, std::vector<std::uint8_t>& out) {
  const auto byte = [&](std::size_t i) { return std::uint32_t(std::uint8_t(text[i])); };
  const auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
  for (std::size_t i = 0; i < text.size();) {
    const std::uint32_t b = byte(i);
    // Starts as U+FFFD over one byte, so a byte that fails every test below is replaced on its own
    // and the next byte is tried as a fresh start.
    std::uint32_t cp = 0xFFFD;
    std::size_t length = 1;
    if (b < 0x80) {
      cp = b;
    } else if (b >= 0xC2 && b <= 0xDF && continuation(i + 1)) {
      cp = (b & 0x1F) << 6 | (byte(i + 1) & 0x3F);
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF && continuation(i + 1) && continuation(i + 2)) {
      const std::uint32_t v = (b & 0x0F) << 12 | (byte(i + 1) & 0x3F) << 6 | (byte(i + 2) & 0x3F);
      // The 0x800 floor rejects overlong three-byte forms. Surrogates D800..DFFF pass, so the
      // forms DecodeUtf16 made of unpaired units come back as the same units.
      if (v >= 0x800) cp = v, length = 3;
    } else if (b >= 0xF0 && b <= 0xF4 && continuation(i + 1) && continuation(i + 2) &&
               continuation(i + 3)) {
      const std::uint32_t v = (b & 0x07) << 18 | (byte(i + 1) & 0x3F) << 12 |
                              (byte(i + 2) & 0x3F) << 6 | (byte(i + 3) & 0x3F);
      // An F4 lead with high continuations can exceed 0x10FFFF; the range test turns that into
      // U+FFFD.
      if (v >= 0x10000 && v <= 0x10FFFF) cp = v, length = 4;
    }
    if (cp >= 0x10000) {
      // U+1F600 splits as 0xF600 >> 10 = 0x3D, giving D83D, and 0xF600 & 0x3FF = 0x200, giving
      // DE00.
      AppendUnit(out, 0xD800 + ((cp - 0x10000) >> 10), bigEndian);
      AppendUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF), bigEndian);
    } else {
      AppendUnit(out, cp, bigEndian);
    }
    i += length;
  }
}

// ---- lines ----------------------------------------------------------------

bool IsBlank(char c) { return std::uint8_t(c) <= 0x20; }

// A blank is any byte up to 0x20, so tabs and control bytes go too. Bytes of multi-byte UTF-8 are
// all above 0x7F and are never trimmed.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Only ASCII letters fold, so non-ASCII names must match byte for byte.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
}

void AddLine(TIniText& text, std::string_view line) {
  line = Trim(line);
  // A ";" comment counts only at the start of the trimmed line; one after a value stays part of
  // the value.
  if (line.empty() || line.front() == ';') return;
  if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
    // The name between the brackets is trimmed, and "[]" gives a section with an empty name.
    text.Sections.push_back({std::string(Trim(line.substr(1, line.size() - 2))), {}});
    return;
  }
  // Lines before the first header have no section to go into, so they are lost on the next write.
  if (text.Sections.empty()) return;
  std::vector<std::string>& lines = text.Sections.back().Lines;
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    // A line without "=" is kept trimmed; lookups pass over it, but FormatIniText writes it back.
    lines.emplace_back(line);
  } else {
    // The blanks around "=" go, so " a = b " is stored as "a=b".
    std::string keyLine(Trim(line.substr(0, equals)));
    keyLine += '=';
    keyLine += Trim(line.substr(equals + 1));
    lines.push_back(std::move(keyLine));
  }
}

std::string_view KeyOf(std::string_view line) {
  const std::size_t equals = line.find('=');
  // An empty view only when there is no "="; FindKeyLine checks for "=" itself, so only a line
  // such as "=v" holds the empty key.
  return equals == std::string_view::npos ? std::string_view() : line.substr(0, equals);
}

// The index of the last line holding the key, or -1.
std::ptrdiff_t FindKeyLine(const TIniSection& section, std::string_view key) {
  // Counting down with i-- > 0 visits size-1 down to 0 with no underflow and meets the last match
  // first.
  for (std::size_t i = section.Lines.size(); i-- > 0;) {
    const std::string& line = section.Lines[i];
    if (line.find('=') != std::string::npos && SameName(KeyOf(line), key)) return std::ptrdiff_t(i);
  }
  return -1;
}

std::ptrdiff_t FindSectionIndex(const TIniText& text, std::string_view section) {
  // Same reverse walk as FindKeyLine, so the last section of a repeated name is the one used.
  for (std::size_t i = text.Sections.size(); i-- > 0;)
    if (SameName(text.Sections[i].Name, section)) return std::ptrdiff_t(i);
  return -1;
}

}  // namespace

TIniText ParseIniText(std::span<const std::uint8_t> bytes) {
  TIniText text;
  const std::string decoded = DecodeText(bytes, text.Encoding);
  const std::string_view rest(decoded);
  std::size_t start = 0;
  while (start < rest.size()) {
    const std::size_t end = rest.find_first_of("\r\n", start);
    // The last line needs no terminator, and a trailing break adds no empty line because the loop
    // stops once start reaches the size.
    if (end == std::string_view::npos) {
      AddLine(text, rest.substr(start));
      break;
    }
    AddLine(text, rest.substr(start, end - start));
    // CR LF is one break, and a lone CR or LF is one each: "a\r\n\rb" gives "a", an empty line and
    // "b".
    start = end + (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1);
  }
  return text;
}

std::vector<std::uint8_t> FormatIniText(const TIniText& text) {
  // The mark is U+FEFF in the file's encoding.
  std::string body = text.Encoding == TIniEncoding::Plain ? "" : "\xEF\xBB\xBF";
  for (const TIniSection& section : text.Sections) {
    body += '[';
    body += section.Name;
    body += "]\r\n";
    for (const std::string& line : section.Lines) {
      body += line;
      body += "\r\n";
    }
    // The empty line after each section is dropped again by the parser on reading.
    body += "\r\n";
  }
  std::vector<std::uint8_t> out;
  // For UTF-16, EncodeUtf16 turns the UTF-8 mark into FF FE or FE FF, so one mark in the body
  // serves every marked encoding.
  if (text.Encoding == TIniEncoding::Utf16Le || text.Encoding == TIniEncoding::Utf16Be) {
    out.reserve(body.size() * 2);
    EncodeUtf16(body, text.Encoding == TIniEncoding::Utf16Be, out);
  } else {
    // The Plain and Utf8 bodies are copied byte for byte, invalid bytes included.
    out.assign(body.begin(), body.end());
  }
  return out;
}

const TIniSection* FindIniSection(const TIniText& text, std::string_view section) {
  const std::ptrdiff_t index = FindSectionIndex(text, section);
  return index < 0 ? nullptr : &text.Sections[std::size_t(index)];
}

std::optional<std::string_view> FindIniValue(const TIniText& text, std::string_view section,
                                             std::string_view key) {
  const TIniSection* found = FindIniSection(text, section);
  if (found == nullptr) return std::nullopt;
  const std::ptrdiff_t index = FindKeyLine(*found, key);
  if (index < 0) return std::nullopt;
  const std::string& line = found->Lines[std::size_t(index)];
  // The value is everything after the first "=", so "a=b=c" gives "b=c". The view points into the
  // stored line and is valid only while text is unchanged.
  return std::string_view(line).substr(line.find('=') + 1);
}

void SetIniValue(TIniText& text, std::string_view section, std::string_view key,
                 std::string_view value) {
  const std::ptrdiff_t sectionIndex = FindSectionIndex(text, section);
  // A new section takes the name as given; an existing one keeps its own spelling.
  if (sectionIndex < 0) text.Sections.push_back({std::string(section), {}});
  // back() is read only after push_back, so it is the new section; no reference is held across the
  // push, which may move sections.
  TIniSection& found = sectionIndex < 0 ? text.Sections.back() : text.Sections[std::size_t(sectionIndex)];
  // Key and value are stored as given, without the trimming the parser applies.
  std::string line(key);
  line += '=';
  line += value;
  const std::ptrdiff_t index = FindKeyLine(found, key);
  // The line is replaced with the key spelled as passed, so "Width=5" written as "width" becomes
  // "width=…". Earlier lines with the same key stay as they are.
  if (index >= 0)
    found.Lines[std::size_t(index)] = std::move(line);
  else
    found.Lines.push_back(std::move(line));
}

void SetIniSection(TIniText& text, std::string_view section, std::vector<std::string> lines) {
  const std::ptrdiff_t index = FindSectionIndex(text, section);
  // Only the last section of that name is replaced; earlier ones of the same name are kept and
  // written back.
  if (index < 0)
    text.Sections.push_back({std::string(section), std::move(lines)});
  else
    text.Sections[std::size_t(index)].Lines = std::move(lines);
}

}  // namespace glintmend
