// How the host tool prints the configuration: as an indented tree or as one
// JSON document (tools/README.md, "Output"), and the texts both are made of.
// The two builds of the tool print through this code alone, so that their
// output is the same byte for byte.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/win.h"
#include "sim/host/schema.h"
#include "tools/host_session.h"

namespace host_tool {

// The names the plug-in's declarations (store/schema_ids.h) give the
// attributes of each class: the tree's attributes on every object, and each
// kind's own on the objects of that kind, which the schema tells apart (motion
// classes, board classes, the classes of the settings objects and elements a
// class comes with, and of a board's child and sub-objects).
class AttributeNames {
 public:
  explicit AttributeNames(const sim::Schema& schema) : schema_(schema) {}
  // NULL when the plug-in knows no attribute of that id on objects of the class.
  const char* Of(const GUID& cls, uint32_t attr);

 private:
  const sim::Schema& schema_;
  std::map<std::string, std::map<uint32_t, const char*>> byClass_;
};

// The configuration as an indented tree, one object per line with its attributes below it.
std::string ConfigurationTree(HostSession& session);
// The configuration as one JSON document, indented, with a final newline.
std::string ConfigurationJson(HostSession& session);

// UTF-16 to UTF-8.
std::string Utf8(const std::u16string& text);
// "0x58C00015"
std::string Hex32(uint32_t v);
// A JSON string literal: "PCI \"motion\" board"; bytes that are not UTF-8 become U+FFFD.
std::string Quoted(const std::string& text);

}  // namespace host_tool
