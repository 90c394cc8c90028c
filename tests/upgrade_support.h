// Shared pieces of the upgrade tests: HRESULTs in hex, the value a default
// text stands for in the stand-in store, the element a writer row lands on,
// and the links of the store checked for pairs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/host/host.h"
#include "store/schema_ids.h"
#include "tests/store_test_support.h"
#include "upgrade/writer_rows.h"

namespace vestoq::upgrade_test {

using testing::Hr;

inline std::string Hex(uint32_t value) { return Hr(static_cast<HRESULT>(value)); }

// The value a default text stands for, as the store keeps the leaf's type.
inline sim::Value ValueOfText(uint32_t leaf, const char* text) {
  switch (leaf >> 24) {
    case 0x58:
    case 0x5A:
      return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
    case 0x68:
      return std::strtod(text, nullptr);
    case 0xE2:
      return sim::ArrayValue{text};
    case 0xB8:
      return std::u16string(text, text + std::char_traits<char>::length(text));
    default:
      return sim::Value{};
  }
}

// The element that a row with this reference and element text writes, by the
// store's own records; zero when the path cannot be followed.
inline GUID ElementOf(const sim::Host& host, const GUID& motion, uint32_t reference,
                      const char* elementText) {
  const GUID settings = host.Reference(motion, reference);
  if (settings == GUID{}) return GUID{};
  const std::vector<GUID> elements = host.References(settings, AttrElements);
  const size_t e = std::strtoul(elementText, nullptr, 10);
  return e < elements.size() ? elements[e] : GUID{};
}

inline GUID TargetOf(const sim::Host& host, const GUID& motion, const upgrade::WriterRow& row) {
  return ElementOf(host, motion, row.reference(), row.elementText());
}

// Calls of the set-from-text service in the log.
inline size_t TextWrites(const sim::Host& host) {
  return host.CountCalls("quvutils::quvSetAttributeValueFromString");
}

// Every link among the objects in the configuration is made of both halves:
// a child listed by a parent lists that parent, and the other way round. One
// line per half without its other half.
inline std::vector<std::string> UnpairedLinks(const sim::Host& host) {
  std::vector<std::string> problems;
  auto lists = [&](const GUID& holder, uint32_t attribute, const GUID& entry) {
    for (const GUID& g : host.References(holder, attribute))
      if (g == entry) return true;
    return false;
  };
  for (const GUID& id : host.Objects()) {
    for (const GUID& child : host.References(id, AttrChildren)) {
      if (child == GUID{} || !host.Exists(child)) continue;
      if (!lists(child, AttrParents, id)) problems.push_back(host.Label(id) + " -> " + host.Label(child));
    }
    for (const GUID& parent : host.References(id, AttrParents)) {
      if (parent == GUID{} || !host.Exists(parent)) continue;
      if (!lists(parent, AttrChildren, id)) problems.push_back(host.Label(id) + " <- " + host.Label(parent));
    }
  }
  return problems;
}

inline std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace vestoq::upgrade_test
