// What the READMEs say of the host tool, held against the tool of the build
// tree: every command they show runs and prints what they promise, and the
// scenario keys they call required are the ones the tool asks for.
//
// A command is shown in a fenced block as a line "$ COMMAND", followed by the
// lines it promises, each of which must be a whole line of the tool's
// standard output or standard error; "..." in a line stands for any text, and
// a line "..." alone for lines left out. The command is
// "./build/native/tools/vestoq-host ARGS" (or "vestoq-host ARGS"), run in the
// source folder, or "./vestoq run ARGS", which runs the tool on the same
// arguments (without them: discover on examples/three-boards.json; the
// script's own "== " lines are not the tool's). It must exit with status 0
// unless the line ends in "# exit status N". A command of the tool on a
// scenario anywhere else in these files is an error: it would go unchecked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools_host_support.h"

namespace {

using ::testing::HasSubstr;
using tools_test::ReadFile;
using tools_test::Result;
using tools_test::RunTool;
using tools_test::ScenarioFile;

const char* const kDocuments[] = {"README.md", "tools/README.md", "examples/README.md"};

std::string Source(const std::string& file) { return std::string(VESTOQ_SOURCE_DIR) + "/" + file; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

struct ShownCommand {
  std::string place;  // "examples/README.md:12"
  std::string text;   // as shown, after "$ "
  std::vector<std::string> promised;
};

// The "$ " lines of the fenced blocks, with the lines below them; and an
// error for each command of the tool outside them.
std::vector<ShownCommand> ShownCommands(const std::string& file, std::vector<std::string>* unchecked) {
  static const std::regex kCommand(R"((vestoq-host|\./vestoq run)( [^ `|]+)* [^ `|]*\.json)");
  std::vector<ShownCommand> shown;
  bool fenced = false, underCommand = false;
  size_t number = 0;
  for (const std::string& line : Lines(ReadFile(Source(file)))) {
    ++number;
    const std::string place = file + ":" + std::to_string(number);
    if (line.rfind("```", 0) == 0) {
      fenced = !fenced;
      underCommand = false;
    } else if (fenced && line.rfind("$ ", 0) == 0) {
      shown.push_back({place, line.substr(2), {}});
      underCommand = true;
    } else if (underCommand) {
      if (!line.empty() && line != "...") shown.back().promised.push_back(line);
    } else if (std::regex_search(line, kCommand)) {
      unchecked->push_back(place + ": " + line);
    }
  }
  return shown;
}

// Words as the shell splits them: blanks between, '...' and "..." quoting.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      inWord = true;
      for (++i; i < text.size() && text[i] != c; ++i) {
        if (c == '"' && text[i] == '\\' && i + 1 < text.size()) ++i;
        word += text[i];
      }
    } else if (c == ' ') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// A promised line as a pattern for a whole output line.
std::regex Pattern(const std::string& line) {
  std::string pattern;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line.compare(i, 3, "...") == 0) {
      pattern += ".*";
      i += 2;
    } else if (std::string("\\^$.|?*+()[]{}").find(line[i]) != std::string::npos) {
      pattern += std::string("\\") + line[i];
    } else {
      pattern += line[i];
    }
  }
  return std::regex(pattern);
}

TEST(ToolsHostDocs, EveryCommandShownRunsAndPrintsTheLinesItPromises) {
  std::vector<std::string> unchecked;
  size_t commands = 0;
  for (const char* file : kDocuments) {
    EXPECT_NE(ReadFile(Source(file)), "") << file << " is missing";
    for (const ShownCommand& c : ShownCommands(file, &unchecked)) {
      ++commands;
      std::string text = c.text;
      int status = 0;
      std::smatch m;
      if (std::regex_search(text, m, std::regex(R"( +# exit status ([0-9]+)$)"))) {
        status = std::stoi(m[1]);
        text = m.prefix();
      }
      std::vector<std::string> words = Words(text);
      bool script = false;
      if (!words.empty() && (words[0] == "./build/native/tools/vestoq-host" || words[0] == "vestoq-host")) {
        words.erase(words.begin());
      } else if (words.size() >= 2 && words[0] == "./vestoq" && words[1] == "run") {
        script = true;
        words.erase(words.begin(), words.begin() + 2);
        if (words.empty()) words = {"examples/three-boards.json", "discover"};
      } else {
        ADD_FAILURE() << c.place << ": not a command of the host tool: " << c.text;
        continue;
      }
      const Result r = RunTool(words, VESTOQ_SOURCE_DIR);
      EXPECT_EQ(r.status, status) << c.place << ": " << c.text << "\n" << r.err;
      const std::vector<std::string> out = Lines(r.out), err = Lines(r.err);
      for (const std::string& line : c.promised) {
        if (script && line.rfind("== ", 0) == 0) continue;
        const std::regex pattern = Pattern(line);
        bool found = false;
        for (const std::vector<std::string>* lines : {&out, &err}) {
          for (const std::string& l : *lines) found = found || std::regex_match(l, pattern);
        }
        EXPECT_TRUE(found) << c.place << ": " << c.text << "\n  promises the line: " << line;
      }
    }
  }
  EXPECT_GE(commands, 8u) << "the READMEs show the commands as \"$ \" lines of fenced blocks";
  for (const std::string& u : unchecked)
    ADD_FAILURE() << u
                  << "\n  a command shown without the lines it promises: show it as \"$ COMMAND\" in a block";
}

// README.md: `./vestoq run` without arguments runs discover on the three boards
// and prints the plug-in's answers, then the configuration as an indented tree
// of boards, motion objects, settings objects and elements.
TEST(ToolsHostDocs, TheMainJobsRunPrintsTheAnswersAndTheTree) {
  const Result r = RunTool({"examples/three-boards.json", "discover"}, VESTOQ_SOURCE_DIR);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("initialize: S_OK (0x00000000)\ndiscover: S_OK (0x00000000)\n"));
  for (const char* line : {"\n\\[[0-9]+\\] BoardClass_[0-9A-F]+ \"PCI motion board \\(1\\)\" \\{",
                           "\n  \\[[0-9]+\\] MotionClass_[0-9A-F]+ \"Motion\" \\{",
                           "\n    \\[[0-9]+\\] Settings1[3-9A-C] \\{", "\n      \\[[0-9]+\\] Element \\{"})
    EXPECT_TRUE(std::regex_search(r.out, std::regex(line))) << line;
}

// The table of required keys in tools/README.md, one row per kind of entry.
struct RequiredKeys {
  std::string list;  // "machine.registry"
  std::string what;  // "a registry value"
  std::vector<std::string> keys;
};

std::vector<RequiredKeys> ReadmeRequiredKeys() {
  std::vector<RequiredKeys> rows;
  const std::regex row(R"(^\| `([a-zA-Z.]+)\[\]`, ([a-z ]+) \| (.*) \|$)");
  for (const std::string& line : Lines(ReadFile(Source("tools/README.md")))) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    RequiredKeys r{m[1], m[2], {}};
    const std::string keys = m[3];
    const std::regex key("`([a-zA-Z]+)`");
    for (auto it = std::sregex_iterator(keys.begin(), keys.end(), key); it != std::sregex_iterator(); ++it)
      r.keys.push_back((*it)[1]);
    rows.push_back(r);
  }
  return rows;
}

TEST(ToolsHostDocs, RequiredScenarioKeysAreTheReadmesAndTheMessageSaysThem) {
  // An entry of each list with every key it may have, and the scenario around it.
  const struct {
    const char* list;
    const char* scenario;  // "@" stands for the entry
    const char* entry;
  } kinds[] = {
      {"machine.registry", R"({"machine": {"registry": [@]}})",
       R"({"path": "System\\CurrentControlSet\\Services\\Zendrat\\UserMappings", "name": "BoardID1Mapping",
           "type": "REG_DWORD", "data": 1})"},
      {"machine.deviceElements", R"({"machine": {"deviceElements": [@]}})",
       R"({"devInst": 4097, "present": true})"},
      {"machine.deviceInterfaces",
       R"({"machine": {"deviceElements": [{"devInst": 4097}], "deviceInterfaces": [@]}})",
       R"({"path": "\\\\?\\pci#ven_1093", "element": 0, "class": "{367008C3-DF39-11D2-84B4-006097054BB9}"})"},
      {"driver.slots", R"({"driver": {"slots": [@]}})",
       R"({"slot": 1, "type": 17, "identity": 4660, "name": "PCI motion board", "virtual": false,
           "excluded": 0, "status": 0, "child": 0})"},
      {"configuration.objects",
       R"({"configuration": {"objects": [@, {"ref": "other", "class": "MotionClass_DC0987F5"}]}})",
       R"({"ref": "axis", "class": "MotionClass_178A75BF", "subObjects": true,
           "attributes": {"0xB8C0000B": "Axis"}, "children": ["other"]})"},
  };
  const std::vector<RequiredKeys> rows = ReadmeRequiredKeys();
  ASSERT_EQ(rows.size(), std::size(kinds))
      << "tools/README.md lists the required keys of five kinds of entry";
  for (const auto& kind : kinds) {
    const RequiredKeys* row = nullptr;
    for (const RequiredKeys& r : rows) row = r.list == kind.list ? &r : row;
    ASSERT_NE(row, nullptr) << kind.list << " is not in tools/README.md's table";
    std::string names;
    for (size_t i = 0; i < row->keys.size(); ++i)
      names += (i == 0 ? "" : i + 1 == row->keys.size() ? " and " : ", ") + ("\"" + row->keys[i] + "\"");
    const nlohmann::json full = nlohmann::json::parse(kind.entry);
    for (const auto& [key, value] : full.items()) {
      nlohmann::json entry = full;
      entry.erase(key);
      std::string text = kind.scenario;
      text.replace(text.find('@'), 1, entry.dump());
      const ScenarioFile file(std::string("required_") + kind.list + "_" + key, text);
      const std::string& path = file;
      const Result r = RunTool({path});
      const bool required = std::find(row->keys.begin(), row->keys.end(), key) != row->keys.end();
      if (required) {
        EXPECT_EQ(r.status, 2) << kind.list << " without " << key;
        EXPECT_EQ(r.err, "vestoq-host: " + path + ": " + kind.list + "[0]: expected the key \"" + key +
                             "\" (" + row->what + " needs " + names + ")\n");
      } else {
        EXPECT_EQ(r.status, 0) << kind.list << " without " << key << ", which the README leaves optional\n"
                               << r.err;
      }
    }
    for (const std::string& key : row->keys)
      EXPECT_TRUE(full.contains(key)) << kind.list << ": the README names a key it cannot have: " << key;
  }
}

}  // namespace
