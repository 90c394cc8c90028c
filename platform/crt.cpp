// strtoul and _stricmp with their 32-bit Windows meaning, the same on both builds.
#include <cerrno>
#include <cstdint>

#include "platform/system.h"

namespace plat {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

unsigned char FoldAscii(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

}  // namespace

// Leading white space, an optional sign, for base 16 (or 0) an optional "0x",
// then digits up to the first character that is not one. No digits: 0, and
// *end is `text`. A value above 0xFFFFFFFF gives 0xFFFFFFFF and ERANGE; a minus
// sign negates the value modulo 2^32, as the C library does.
ULONG strtoul(const char* text, char** end, int base) {
  const char* p = text;
  if (base < 0 || base == 1 || base > 36) {
    errno = EINVAL;
    if (end != nullptr) *end = const_cast<char*>(text);
    return 0;
  }
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = (p[0] == '0') ? 8 : 10;
  }
  const char* digits = p;
  uint64_t value = 0;
  bool overflow = false;
  for (int d; (d = DigitValue(*p)) < base; ++p) {
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    if (value > 0xFFFFFFFFull) {
      overflow = true;
      value = 0xFFFFFFFFull;
    }
  }
  if (p == digits) {
    if (end != nullptr) *end = const_cast<char*>(text);
    return 0;
  }
  if (end != nullptr) *end = const_cast<char*>(p);
  if (overflow) {
    errno = ERANGE;
    return 0xFFFFFFFFul;
  }
  uint32_t result = static_cast<uint32_t>(value);
  if (negative) result = 0u - result;
  return result;
}

// Compares byte by byte with A-Z folded to a-z; other bytes compare as they are.
int _stricmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int ca = FoldAscii(*a);
    const int cb = FoldAscii(*b);
    if (ca != cb || ca == 0) return ca - cb;
  }
}

}  // namespace plat
