// Shared pieces of the fuzz targets: a finding stops the run with a message
// (libFuzzer keeps the input that caused it), and the links of a stand-in
// store are checked for both halves.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/host/host.h"
#include "store/schema_ids.h"

namespace vestoq::fuzz {

[[noreturn]] inline void Finding(const std::string& what) {
  std::fprintf(stderr, "finding: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void Expect(bool ok, const std::string& what) {
  if (!ok) Finding(what);
}

inline bool Lists(const sim::Host& host, const GUID& holder, uint32_t attribute, const GUID& entry) {
  for (const GUID& g : host.References(holder, attribute)) {
    if (g == entry) return true;
  }
  return false;
}

// One line per link half whose other half is missing, among the objects
// still in the configuration.
inline std::string UnpairedLinks(const sim::Host& host) {
  std::string problems;
  for (const GUID& id : host.Objects()) {
    for (const GUID& child : host.References(id, AttrChildren)) {
      if (child == GUID{} || !host.Exists(child)) continue;
      if (!Lists(host, child, AttrParents, id))
        problems += host.Label(id) + " -> " + host.Label(child) + "\n";
    }
    for (const GUID& parent : host.References(id, AttrParents)) {
      if (parent == GUID{} || !host.Exists(parent)) continue;
      if (!Lists(host, parent, AttrChildren, id))
        problems += host.Label(id) + " <- " + host.Label(parent) + "\n";
    }
  }
  return problems;
}

}  // namespace vestoq::fuzz
