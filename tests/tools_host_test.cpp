// The host tool run as a user runs it: on the examples and on scenarios and
// command lines that it must refuse.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools_host_support.h"

namespace {

using Json = nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;
using tools_test::Example;
using tools_test::ReadFile;
using tools_test::Result;
using tools_test::RunTool;
using tools_test::ScenarioFile;

// The objects of a --json document by id, and the ids of each class name.
struct Document {
  // Holds the whole parsed output, including the order of the objects and the top-level keys that
  // the two maps drop. It is declared ahead of the maps, and the constructor's body fills them
  // from it. Json::parse throws on text that is not one well-formed JSON document, so an empty
  // output or a stray line printed around the document fails the test that builds a Document.
  Json doc;
  // Holds copies of the objects, sorted by id and not in document order. Code that depends on an
  // object's position has to walk doc.at("objects") instead.
  std::map<std::string, Json> byId;
  // A multimap, because several objects may share a class. The values are ids, to be looked up in
  // byId.
  std::multimap<std::string, std::string> byClass;

  // Reads with at(), which throws on a missing key, so an object without "id" or "className" ends
  // the test instead of being left out of the maps unnoticed.
  explicit Document(const std::string& text) : doc(Json::parse(text)) {
    for (const Json& o : doc.at("objects")) {
      byId[o.at("id").get<std::string>()] = o;
      byClass.emplace(o.at("className").get<std::string>(), o.at("id").get<std::string>());
    }
  }
  size_t Count(const std::string& className) const { return byClass.count(className); }
  // The class must have an object in the document, because the result of find is dereferenced as
  // it is. When several objects share the class, which of them comes back is not specified, so use
  // this where one is expected. The reference points into byId and is valid as long as the
  // Document lives.
  const Json& One(const std::string& className) const { return byId.at(byClass.find(className)->second); }
};

// Attribute ids are kept as text since they are keys of the JSON document. Lookup compares them
// exactly, so they need the tool's spelling: "0x" and eight upper-case digits.
const char kBoardSlot[] = "0x58C00015";
const char kBoardMotion[] = "0x20C00014";
const char kName[] = "0xB8C0000B";

TEST(ToolsHost, DiscoverOnThreeBoardsPrintsEachBoardWithItsMotionObject) {
  const Result r = RunTool({Example("three-boards.json"), "discover"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("initialize: S_OK (0x00000000)\n"));
  EXPECT_THAT(r.out, HasSubstr("discover: S_OK (0x00000000)\n"));
  // Board lines at the top level, each followed by its motion object one level down.
  for (const char* board :
       {"BoardClass_075BE6E9 \"PCI motion board (1)\"", "BoardClass_DE423C12 \"PXI motion board (2)\"",
        "BoardClass_0C531F88 \"Simulated board\""}) {
    // The leading "] " ties the text to the end of a bracketed object number without fixing the
    // number, and the closing " {" makes sure that the quoted name ends there.
    EXPECT_THAT(r.out, HasSubstr("] " + std::string(board) + " {")) << board;
  }
  for (const char* motion : {"MotionClass_E4FB42BC", "MotionClass_6A50E97E", "MotionClass_DC0987F5"}) {
    EXPECT_THAT(r.out, HasSubstr("\n  [")) << motion;
    EXPECT_THAT(r.out, HasSubstr("] " + std::string(motion) + " \"Motion\" {")) << motion;
  }
  // MatchesRegex must match the entire text, so this also proves that standard error holds nothing
  // but the summary when --json is not given. The single command on the command line is counted as
  // 2 because the initialize step is a command too.
  EXPECT_THAT(r.err, ::testing::MatchesRegex(
                         "vestoq-host: 2 commands, 0 failed; objects: [0-9]+ created, 0 changed, 0 removed; "
                         "[0-9]+ host calls; [0-9.]+ s\n"));
}

TEST(ToolsHost, TreeNamesEachAttributeThePlugInKnowsOnObjectsOfItsKind) {
  // One id names different attributes on different kinds of object (0x20C00014 is a board's
  // motion object and a motion object's settings object), and ids of no declared attribute
  // of the object's kind stay bare: a synchronization element's 0x58C00015 is no board slot.
  const struct {
    // The first argument is the scenario's path, which also labels the failures of that case.
    std::vector<std::string> args;
    // Each entry starts with a line break and the exact indentation, so the depth of the attribute
    // is checked along with its text. The closing line break pins the whole value: without it "=
    // 1" would also accept "= 10".
    std::vector<std::string> lines;
    // Names that may not occur anywhere in the output. AttrName is listed for the first case
    // although the JSON document of the same run gives that name to an attribute of a motion
    // object, so the tree and the JSON document differ here.
    std::vector<std::string> absent;
  } cases[] = {
      {{Example("three-boards.json"), "discover"},
       {"\n    AttrBoardSlot (0x58C00015) = 1\n", "\n    AttrBoardPresent (0x5AC00011) = 1\n",
        "\n    AttrMotionObject (0x20C00014) = [6]\n", "\n      AttrSettingsRef14 (0x20C00014) = [12]\n",
        "\n      AttrBoardChildInfo (0x58C00010) = 0\n", "\n      AttrSubObjectRef10 (0x20C00010) = [4]\n",
        "\n        AttrElements (0xEEC00010) = ([8] [9] [10] [11])\n",
        "\n        AttrElementCount (0x58C00012) = 4\n"},
       {"AttrName", "AttrChildren", "AttrParents"}},
      {{Example("upgrade-v0.json"), "upgrade", "0", "7"},
       {"\n      AttrSyncSettingsValue11 (0x58C00011) = 10\n",
        "\n        AttrElementValueD4 (0x68C000D4) = 10.0\n", "\n    0x58C0001E = 1\n",
        "\n        0x58C00013 = 10\n", "\n        0x58C00015 = 0\n"},
       {"AttrBoardSlot", "AttrBoardType", "AttrBoardChildInfo"}},
  };
  for (const auto& c : cases) {
    // A run that fails ends the whole test at the assertion below, so the cases after it are not
    // tried.
    const Result r = RunTool(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& line : c.lines) EXPECT_THAT(r.out, HasSubstr(line)) << c.args[0];
    for (const std::string& name : c.absent) EXPECT_THAT(r.out, Not(HasSubstr(name))) << c.args[0];
  }
}

TEST(ToolsHost, JsonDocumentNamesEveryReferenceByTheIdOfAnObjectInIt) {
  const Result r = RunTool({"--json", Example("three-boards.json"), "discover"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Command lines go to standard error: standard output is the document alone.
  EXPECT_THAT(r.err, HasSubstr("discover: S_OK (0x00000000)"));
  const Document d(r.out);
  EXPECT_EQ(d.doc.at("dataVersion"), 7);
  const std::map<std::string, uint32_t> slots = {
      {"BoardClass_075BE6E9", 1}, {"BoardClass_DE423C12", 2}, {"BoardClass_0C531F88", 3}};
  const std::map<std::string, std::string> motion = {{"BoardClass_075BE6E9", "MotionClass_E4FB42BC"},
                                                     {"BoardClass_DE423C12", "MotionClass_6A50E97E"},
                                                     {"BoardClass_0C531F88", "MotionClass_DC0987F5"}};
  for (const auto& [cls, slot] : slots) {
    // Has to be an assertion that stops the test: One may be called only for a class that is
    // present.
    ASSERT_EQ(d.Count(cls), 1u) << cls;
    const Json& board = d.One(cls);
    EXPECT_EQ(board.at("attributes").at(kBoardSlot), slot) << cls;
    const std::string target = board.at("attributes").at(kBoardMotion).get<std::string>();
    // Stops the test before the at(target) below, which would throw for an unknown id and hide the
    // message that names the reference.
    ASSERT_EQ(d.byId.count(target), 1u) << cls << " refers to " << target;
    EXPECT_EQ(d.byId.at(target).at("className"), motion.at(cls));
  }
  // The names by class and id: the same id is a board's motion object and a motion object's
  // settings object; each name belongs to an attribute that an object of its class shows.
  const Json& names = d.doc.at("attributeNames");
  // The three keys are dataVersion, objects and attributeNames. A key added to the top level of
  // the document fails here until this count is raised.
  EXPECT_EQ(d.doc.size(), 3u);
  EXPECT_EQ(names.at("BoardClass_075BE6E9").at(kBoardSlot), "AttrBoardSlot");
  EXPECT_EQ(names.at("BoardClass_075BE6E9").at(kBoardMotion), "AttrMotionObject");
  EXPECT_EQ(names.at("MotionClass_E4FB42BC").at(kBoardMotion), "AttrSettingsRef14");
  EXPECT_EQ(names.at("MotionClass_E4FB42BC").at(kName), "AttrName");
  // Goes from the names back to the objects: for each class and attribute id in the table, at
  // least one object of that class must carry the attribute. A name for an attribute that no
  // object shows, or for a class without objects, leaves shown false.
  for (const auto& [cls, byId] : names.items()) {
    for (const auto& [attr, name] : byId.items()) {
      bool shown = false;
      for (auto it = d.byClass.equal_range(cls).first; it != d.byClass.equal_range(cls).second; ++it)
        shown = shown || d.byId.at(it->second).at("attributes").contains(attr);
      EXPECT_TRUE(shown) << cls << " " << attr << " " << name;
    }
  }
  for (const Json& o : d.doc.at("objects")) {
    // An object has id, className, attributes and one further key.
    EXPECT_EQ(o.size(), 4u);
    for (const auto& [attr, value] : o.at("attributes").items()) {
      EXPECT_THAT(attr, ::testing::MatchesRegex("0x[0-9A-F]{8}"));
      // The leading byte of an attribute id tells the shape of its value, and rfind(prefix, 0) ==
      // 0 is a starts-with test. An id beginning 0x20 is a single reference: null when unset,
      // otherwise the target's id as a string. Nothing is removed in this run, so the form for a
      // missing target, an object that get<std::string>() would throw on, does not come up.
      if (attr.rfind("0x20", 0) == 0 && !value.is_null()) {
        EXPECT_EQ(d.byId.count(value.get<std::string>()), 1u);
      }
      // An id beginning 0xEE is a list of references. An empty list passes, but null does not:
      // unlike a single reference, a list has to be an array.
      if (attr.rfind("0xEE", 0) == 0) {
        ASSERT_TRUE(value.is_array()) << attr;
        for (const Json& id : value) EXPECT_EQ(d.byId.count(id.get<std::string>()), 1u) << attr;
      }
      if (attr.rfind("0x58", 0) == 0 || attr.rfind("0x5A", 0) == 0 || attr.rfind("0x68", 0) == 0) {
        EXPECT_TRUE(value.is_number()) << attr;
      }
      if (attr.rfind("0xB8", 0) == 0) {
        EXPECT_TRUE(value.is_string()) << attr;
      }
    }
  }
}

TEST(ToolsHost, DeviceRemovalOnNt5TakesTheBoardAndKeepsItsMotionObject) {
  // The order matters: the configuration starts without objects, so discover must create the
  // boards before a removal can find one. The failed second removal sets the exit status, yet the
  // document is still printed and can be parsed.
  const Result r = RunTool(
      {"--json", Example("device-removal-nt5.json"), "discover", "removed", "4098", "removed", "9999"});
  EXPECT_EQ(r.status, 1) << "an unknown device key fails the notification";
  EXPECT_THAT(r.err, HasSubstr("removed 4098: S_OK (0x00000000)"));
  EXPECT_THAT(r.err, HasSubstr("removed 9999: E_FAIL (0x80004005)"));
  const Document d(r.out);
  ASSERT_EQ(d.Count("BoardClass_075BE6E9"), 1u);
  EXPECT_EQ(d.Count("BoardClass_62B4BAE1"), 0u) << "the board in slot 2 is removed";
  EXPECT_EQ(d.Count("MotionClass_E4FB42BC"), 1u);
  EXPECT_EQ(d.Count("MotionClass_178A75BF"), 1u) << "the removed board's motion object stays";
}

TEST(ToolsHost, SummaryCountsTheRemovedBoardTreeAndWhatWasThereBefore) {
  // Discovery makes two board trees (board, child, sub-object with two parts) and two motion
  // trees; the removal takes one board tree of five objects, which the count shows.
  const Result made = RunTool({Example("device-removal-nt5.json"), "discover"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_THAT(made.out, HasSubstr("data version 7, 84 objects"));
  EXPECT_THAT(made.err, HasSubstr("objects: 84 created, 0 changed, 0 removed;"));
  const Result removed = RunTool({Example("device-removal-nt5.json"), "discover", "removed", "4098"});
  ASSERT_EQ(removed.status, 0) << removed.err;
  EXPECT_THAT(removed.out, HasSubstr("data version 7, 79 objects"));
  EXPECT_THAT(removed.err, HasSubstr("objects: 84 created, 0 changed, 5 removed;"));

  // Board trees of the scenario, there before the commands: those the removal takes count as
  // removed too, and the boards that discovery writes to as changed. The objects at the end are
  // those at the start plus those created less those removed.
  Json scenario = Json::parse(ReadFile(Example("device-removal-nt5.json")));
  // Replaces just the list of objects and keeps the rest of the example, so the discovery meets
  // the same boards as above but finds them stored already. Slot 2 is listed before slot 1, so the
  // order of the list does not follow the slots.
  scenario["configuration"]["objects"] = Json::parse(R"([
    {"class": "BoardClass_62B4BAE1", "attributes": {"0x58C00015": 2, "0x58C00013": 31, "0x58C00018": 4661}},
    {"class": "BoardClass_075BE6E9", "attributes": {"0x58C00015": 1, "0x58C00013": 17, "0x58C00018": 4660}}
  ])");
  // The file is deleted when this object goes out of scope, so it has to outlive both runs below.
  const ScenarioFile stored("stored_boards", scenario.dump());
  // Without commands the tool prints the configuration as loaded, which serves as the baseline for
  // the second run.
  const Result before = RunTool({"--json", stored});
  const Result r = RunTool({"--json", stored, "discover", "removed", "4098"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Document start(before.out), end(r.out);
  size_t startGone = 0;
  // Compares ids across two separate processes. This works because stored objects receive the same
  // ids each time the same scenario is loaded.
  for (const auto& [id, o] : start.byId) startGone += end.byId.count(id) == 0;
  // Two stored boards, each with its child, its sub-object and two parts: 2 * 5 = 10.
  ASSERT_EQ(start.byId.size(), 10u);
  EXPECT_EQ(start.Count("BoardClass_62B4BAE1"), 1u);
  EXPECT_EQ(end.Count("BoardClass_62B4BAE1"), 0u);
  // The match keeps iterators into r.err, so r must stay alive and unchanged until the three
  // numbers have been read.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.err, m,
                                std::regex("objects: ([0-9]+) created, ([0-9]+) changed, ([0-9]+) removed;")))
      << r.err;
  const size_t created = std::stoul(m[1]), changed = std::stoul(m[2]), gone = std::stoul(m[3]);
  // Not an equality, because the run may also remove objects that it created itself. Those count
  // as removed but are not in the starting document.
  EXPECT_GE(gone, startGone);
  EXPECT_GE(startGone, 4u) << "the board in slot 2, its sub-object and the two parts";
  // An object both created and removed within the run adds one to each count and cancels out. In
  // the run from the empty configuration the same sum reads 0 + 84 - 5 = 79.
  EXPECT_EQ(end.byId.size(), start.byId.size() + created - gone);
  EXPECT_GE(changed, 2u) << "both boards are written by the discovery";
}

TEST(ToolsHost, AReferenceWhoseTargetWasRemovedIsShownMissingNotUnset) {
  // A motion object and a settings object stored with the board in slot 2 refer to it; the
  // removal takes the board and leaves their references naming it. Beside them an unset
  // reference and references to the board that stays.
  Json scenario = Json::parse(ReadFile(Example("device-removal-nt5.json")));
  // "gone", "kept", "axis" and "settings" are names within the scenario, by which its objects
  // refer to each other. The output uses the tool's own ids, so the expected values cannot be
  // written down here and are taken from a first run.
  scenario["configuration"]["objects"] = Json::parse(R"([
    {"ref": "gone", "class": "BoardClass_62B4BAE1", "attributes": {"0x58C00015": 2, "0x58C00013": 31, "0x58C00018": 4661}},
    {"ref": "kept", "class": "BoardClass_075BE6E9", "attributes": {"0x58C00015": 1, "0x58C00013": 17, "0x58C00018": 4660}},
    {"ref": "axis", "class": "MotionClass_178A75BF", "subObjects": false,
     "attributes": {"0xB8C0000B": "Axis", "0x20C00014": "gone", "0x20C00015": null, "0x20C00016": "kept"}},
    {"ref": "settings", "class": "Settings14", "subObjects": false, "attributes": {"0xEEC00010": ["kept", "gone"]}}
  ])");
  const ScenarioFile file("dangling", scenario.dump());
  // A run without commands, made to learn the ids. They hold for the later runs because the same
  // file is loaded each time.
  const Document start(RunTool({"--json", file}).out);
  // The ids are copied into strings here, while the removed board can still be looked up by its
  // class.
  const std::string gone = start.One("BoardClass_62B4BAE1").at("id"),
                    kept = start.One("BoardClass_075BE6E9").at("id");

  const Result json = RunTool({"--json", file, "discover", "removed", "4098"});
  ASSERT_EQ(json.status, 0) << json.err;
  const Document d(json.out);
  ASSERT_EQ(d.byId.count(gone), 0u) << "the removal takes the board in slot 2";
  ASSERT_EQ(d.byId.count(kept), 1u);
  // Unset is null, a target in the configuration its id, a removed one its id under "missing".
  const Json missing = {{"missing", gone}};
  // Looks the object up by its id from the starting document. The discovery makes a motion object
  // of the same class for the board in slot 2, so asking d for the class could return that one.
  const Json& axis = d.byId.at(start.One("MotionClass_178A75BF").at("id")).at("attributes");
  EXPECT_EQ(axis.at("0x20C00014"), missing);
  // at() throws when the key is absent, so this requires the unset reference to be written out as
  // null and not left out.
  EXPECT_EQ(axis.at("0x20C00015"), Json(nullptr));
  EXPECT_EQ(axis.at("0x20C00016"), kept);
  // The removed target keeps its place in the list: the entries stay in the stored order and the
  // list does not shrink.
  EXPECT_EQ(d.byId.at(start.One("Settings14").at("id")).at("attributes").at("0xEEC00010"),
            Json::array({kept, missing}));

  // The tree shows the [n] of a target, "none" for unset, and marks the removed target's id.
  const Result tree = RunTool({file, "discover", "removed", "4098"});
  ASSERT_EQ(tree.status, 0) << tree.err;
  // The number in brackets is the object's position in the document, counted from 1: found at
  // index 2, the board would be "[3]". The search ends because d.byId, filled from the same array,
  // was found to contain kept. It relies on the tree run numbering the objects in the order of the
  // JSON run.
  size_t n = 1;
  while (d.doc.at("objects").at(n - 1).at("id") != kept) ++n;
  const std::string keptRef = "[" + std::to_string(n) + "]";
  // These lines begin with a single space instead of the full indentation, so the depth of the
  // objects is left open. The closing line breaks still pin the values.
  for (const std::string& line : std::vector<std::string>{
           " AttrSettingsRef14 (0x20C00014) = " + gone + " (missing)\n",
           " AttrSettingsRef15 (0x20C00015) = none\n", " AttrSettingsRef16 (0x20C00016) = " + keptRef + "\n",
           " AttrElements (0xEEC00010) = (" + keptRef + " " + gone + " (missing))\n"})
    EXPECT_THAT(tree.out, HasSubstr(line));
  size_t marked = 0;
  // Counts every mark in the output, so a reference wrongly shown as missing on some other object
  // is caught too. The search restarts one character further on, or it would find the same mark
  // again.
  for (size_t at = tree.out.find("(missing)"); at != std::string::npos;
       at = tree.out.find("(missing)", at + 1))
    ++marked;
  EXPECT_EQ(marked, 2u) << "only the two references to the removed board";
}

TEST(ToolsHost, StopOnErrorRunsNothingAfterAFailedCommand) {
  // No device has the key 1, so the first command fails in both runs and what happens to discover
  // tells them apart.
  const Result go = RunTool({Example("device-removal-nt5.json"), "removed", "1", "discover"});
  EXPECT_EQ(go.status, 1);
  EXPECT_THAT(go.out, HasSubstr("discover: S_OK"));
  const Result stop =
      RunTool({"--stop-on-error", Example("device-removal-nt5.json"), "removed", "1", "discover"});
  // The exit status is 1 with and without the option, so it cannot show that the run stopped
  // early. The output and the count of commands do.
  EXPECT_EQ(stop.status, 1);
  EXPECT_THAT(stop.out, HasSubstr("removed 1: E_FAIL (0x80004005)"));
  EXPECT_THAT(stop.out, Not(HasSubstr("discover:")));
  EXPECT_THAT(stop.err, HasSubstr("2 commands, 1 failed")) << "initialize and the failed one";
}

TEST(ToolsHost, UpgradeOfTheVersionZeroConfigurationWritesDefaultsAndSetsTheDataVersion) {
  // Loading does not upgrade by itself: with no command given, the document still has version 0
  // and the old attributes.
  const Result before = RunTool({"--json", Example("upgrade-v0.json")});
  const Result r = RunTool({"--json", Example("upgrade-v0.json"), "upgrade", "0", "7"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("upgrade 0 7: S_OK (0x00000000)"));
  const Document old(before.out), d(r.out);
  EXPECT_EQ(old.doc.at("dataVersion"), 0);
  EXPECT_EQ(d.doc.at("dataVersion"), 7);
  // Every motion object keeps its name; the two-element one is replaced by a four-element one.
  std::map<std::string, std::string> classByName;
  // Both maps go by name because the name survives when an object is replaced by one of another
  // class, while its class changes.
  std::map<std::string, size_t> attributesByName;
  for (const Json& o : d.doc.at("objects")) {
    if (o.at("className").get<std::string>().rfind("MotionClass_", 0) != 0) continue;
    const std::string name = o.at("attributes").at(kName).get<std::string>();
    classByName[name] = o.at("className").get<std::string>();
    attributesByName[name] = o.at("attributes").size();
  }
  // Eight different names: an object lost in the upgrade lowers the count, and so do two objects
  // that end up with the same name, since they share one entry.
  ASSERT_EQ(classByName.size(), 8u);
  for (const auto& [name, cls] : classByName) {
    // The replaced object keeps the name made from its old class, so it is the one whose name and
    // class no longer agree.
    if (name == "Axis FE7FC4BB") {
      EXPECT_EQ(cls, "MotionClass_178A75BF");
    } else {
      // "MotionClass_" has 12 characters, so "MotionClass_178A75BF" gives "178A75BF" and the
      // expected name "Axis 178A75BF".
      EXPECT_EQ("Axis " + cls.substr(12), name);
    }
  }
  EXPECT_EQ(d.Count("MotionClass_FE7FC4BB"), 0u);
  // The version-0 objects carried their name and settings references alone; the upgrade wrote defaults.
  EXPECT_GT(attributesByName.at("Axis 178A75BF"), old.One("MotionClass_178A75BF").at("attributes").size());
  // The pattern has to cover all of standard error, hence the ".*" at both ends for the command
  // lines before the counts and the text after them. "[1-9][0-9]*" demands that none of the three
  // counts is zero.
  EXPECT_THAT(r.err, ::testing::MatchesRegex(
                         ".*objects: [1-9][0-9]* created, [1-9][0-9]* changed, [1-9][0-9]* removed;.*"));
}

TEST(ToolsHost, ObjectAndComponentUpgradesLeaveTheDataVersionToTheDataComponent) {
  const std::string other = "{00000000-0000-0000-0000-000000000001}";
  const std::string data = "{A1491D3D-D772-4226-9A6D-B5461D4A8DA3}";
  // Both commands succeed in one run, which makes the version of 0 below telling: neither
  // upgrading a single object nor an upgrade for another component's GUID moves it.
  const Result object = RunTool({"--json", Example("upgrade-v0.json"), "upgrade-object", "axis-178A75BF", "0",
                                 "7", "component-upgrade", other, "0", "7"});
  ASSERT_EQ(object.status, 0) << object.err;
  EXPECT_THAT(object.err, HasSubstr("upgrade-object axis-178A75BF 0 7: S_OK (0x00000000)"));
  EXPECT_THAT(object.err, HasSubstr("component-upgrade " + other + " 0 7: S_OK (0x00000000)"));
  const Document d(object.out);
  EXPECT_EQ(d.doc.at("dataVersion"), 0)
      << "only the plug-in's data component moves the configuration's version";
  // Wide bounds instead of exact counts: an upgraded object has gained its many defaults, while an
  // untouched one has just its name and settings references.
  EXPECT_GT(d.One("MotionClass_178A75BF").at("attributes").size(), 50u);
  EXPECT_LT(d.One("MotionClass_D2CBE151").at("attributes").size(), 10u) << "the other objects are left alone";

  // Needs a run of its own, because after it the configuration's version is 7 and could no longer
  // show that the other commands leave it at 0.
  const Result component =
      RunTool({"--json", Example("upgrade-v0.json"), "component-upgrade", data, "0", "7"});
  ASSERT_EQ(component.status, 0) << component.err;
  EXPECT_EQ(Document(component.out).doc.at("dataVersion"), 7);
}

TEST(ToolsHost, WithoutTheDriverLibraryDiscoveryFails) {
  // The scenario gives the driver part alone. The configuration then takes its defaults, version 7
  // and no objects, which the output below shows.
  const ScenarioFile file("no_driver", R"({"driver": {"present": false}})");
  const Result r = RunTool({file, "discover", "rescan", "discover-always"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("discover: E_FAIL (0x80004005)"));
  EXPECT_THAT(r.out, HasSubstr("rescan: E_FAIL (0x80004005)"));
  EXPECT_THAT(r.out, HasSubstr("discover-always: E_FAIL (0x80004005)"));
  EXPECT_THAT(r.out, HasSubstr("data version 7, 0 objects"));
  // The fourth command is initialize, which succeeds even without the library. The run goes on
  // after each failure because --stop-on-error is not given.
  EXPECT_THAT(r.err, HasSubstr("4 commands, 3 failed"));
}

// Two motion objects of one class and one of another, all named by the scenario.
const char kNamesScenario[] = R"({
  "configuration": { "objects": [
    { "ref": "a", "class": "MotionClass_178A75BF", "attributes": { "0xB8C0000B": "Axis" } },
    { "ref": "b", "class": "MotionClass_178A75BF", "attributes": { "0xB8C0000B": "Spindle" } },
    { "ref": "c", "class": "MotionClass_DC0987F5", "attributes": { "0xB8C0000B": "Other" } },
    { "ref": "board", "class": "BoardClass_075BE6E9", "subObjects": false }
  ] }
})";

TEST(ToolsHost, RenameIsAcceptedOrRefusedByTheObjectExpertAndObjectHooksAnswer) {
  const ScenarioFile file("names", kNamesScenario);
  // The commands build on each other. b cannot become "Axis" because a, of the same class, bears
  // it; c can, being of another class. Once b is "Main axis", a is refused that name and stays
  // "Axis". Moving a step changes the answers after it.
  const Result r = RunTool({"--json", file,     "rename", "b",         "Axis",    "rename", "c",
                            "Axis",   "rename", "b",      "Main axis", "handled", "a",      "handled",
                            "board",  "rename", "a",      "Main axis", "created", "a"});
  EXPECT_EQ(r.status, 0) << "a refusal is an answer, not a failure\n" << r.err;
  EXPECT_THAT(r.err, HasSubstr("rename b Axis: E_FAIL (0x80004005) refused"));
  EXPECT_THAT(r.err, HasSubstr("rename c Axis: S_OK (0x00000000) accepted"));
  // An argument with a space is printed in double quotes, while "Axis" above appears bare.
  EXPECT_THAT(r.err, HasSubstr("rename b \"Main axis\": S_OK (0x00000000) accepted"));
  EXPECT_THAT(r.err, HasSubstr("handled a: S_OK (0x00000000) handled"));
  EXPECT_THAT(r.err, HasSubstr("handled board: S_FALSE (0x00000001) not handled"));
  EXPECT_THAT(r.err, HasSubstr("rename a \"Main axis\": E_FAIL (0x80004005) refused"));
  // Created again under the name it bears, the object gets a unique one.
  EXPECT_THAT(r.err, HasSubstr("created a: S_OK (0x00000000)"));
  const Document d(r.out);
  // A multiset, so that a count of 1 also rules out two objects of one class ending up with the
  // same name.
  std::multiset<std::string> names;
  for (const auto& [id, o] : d.byId) {
    if (o.at("attributes").contains(kName))
      names.insert(o.at("className").get<std::string>() + ":" +
                   o.at("attributes").at(kName).get<std::string>());
  }
  EXPECT_EQ(names.count("MotionClass_178A75BF:Main axis"), 1u);
  EXPECT_EQ(names.count("MotionClass_178A75BF:Axis"), 1u) << "created keeps a name no other object bears";
  EXPECT_EQ(names.count("MotionClass_DC0987F5:Axis"), 1u);
  // The two changed objects are b and c, each renamed once. The refused renames and created a
  // wrote nothing.
  EXPECT_THAT(r.err, HasSubstr("0 created, 2 changed, 0 removed"));
}

TEST(ToolsHost, ComponentsNoInitializeAndTrace) {
  const Result r = RunTool({"--trace", "--no-initialize", Example("three-boards.json"), "components",
                            "rescan", "handled", "nobody", "discover"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, Not(HasSubstr("initialize:")));
  EXPECT_THAT(r.out, HasSubstr("resource expert: kind 5, \"Plovik Varnex Resource Expert\", "
                               "{86796DEC-B7A4-42F3-8DC6-769D4B676281}, binding "
                               "\"367008C3-DF39-11d2-84B4-006097054BB9,Zendrat\""));
  EXPECT_THAT(r.out, HasSubstr("object expert: kind 4, \"Plovik Varnex Object Expert\", "
                               "{1B85790F-07BC-4546-98EE-2CBEC1D5C8CA}, values 1 1"));
  // Follows from --no-initialize: the same command gets past this point in a normal run, where
  // initialize comes first.
  EXPECT_THAT(r.out, HasSubstr("rescan: E_INVALIDARG (0x80070057)")) << "no configuration was handed over";
  // A command whose object cannot be found is reported as not run and has no result code, and the
  // commands after it still run.
  EXPECT_THAT(r.out, HasSubstr("handled nobody: not run: no object with the ref, id or name \"nobody\""));
  // One trace line per host call, and the summary counts the same calls.
  size_t traced = 0;
  std::stringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line))
    traced += line.rfind("  Iquv", 0) == 0 || line.rfind("  quvutils", 0) == 0;
  EXPECT_GT(traced, 0u);
  EXPECT_THAT(r.out, HasSubstr("  IquvConfiguration::CreateObject "));
  // The text on both sides encloses the number, so a count of 12 is not satisfied by "112 host
  // calls".
  EXPECT_THAT(r.err, HasSubstr("; " + std::to_string(traced) + " host calls;"));
}

TEST(ToolsHost, BadScenariosAreRefusedWholeWithTheFileThePlaceAndWhatWasExpected) {
  struct Case {
    // Becomes part of the scenario's file name as well as the label of a failure, so it must be
    // usable in a path.
    const char* name;
    const char* text;
    // Begins with ": " because it is compared right after the file's path, which ties the place
    // and the expectation to that file.
    const char* message;
  };
  // Each text has one mistake, so the place reported is certain. In "syntax" the column counts
  // from 1: four spaces, "slots" in columns 5 to 11, the bracket in 14, the 1 in 16, and the
  // unexpected "]" in 19. Indexes count from 0, so a repeated slot or ref is reported at entry 1,
  // the second. "interface_element" allows 0 to 0 because a single device element is listed. In
  // "child" the first entry, "b", is a known ref, so the message points at children[1].
  const Case cases[] = {
      {"syntax", "{\n  \"driver\": {\n    \"slots\": [ 1, ]\n  }\n}",
       ": line 3, column 19: expected well-formed JSON (syntax error while parsing value"},
      {"top_key", R"({"drivers": {}})",
       ": drivers: expected no such key here; the keys are \"machine\", \"driver\", \"configuration\""},
      {"slot_range", R"({"driver": {"slots": [{"slot": 33, "type": 17, "identity": 1}]}})",
       ": driver.slots[0].slot: expected an integer from 1 to 32"},
      {"slot_twice",
       R"({"driver": {"slots": [{"slot": 2, "type": 17, "identity": 1}, {"slot": 2, "type": 8, "identity": 2}]}})",
       ": driver.slots[1].slot: expected a slot that no other entry names"},
      {"slot_missing", R"({"driver": {"slots": [{"slot": 2, "identity": 1}]}})",
       ": driver.slots[0]: expected the key \"type\""},
      {"os_type", R"({"machine": {"os": {"major": "five"}}})",
       ": machine.os.major: expected an integer from 0 to 4294967295"},
      {"rudvak", R"({"machine": {"rudvak": "5.1"}})",
       ": machine.rudvak: expected null or a version \"a.b.c.d\""},
      {"registry_path",
       R"({"machine": {"registry": [{"path": "SOFTWARE\\Microsoft", "name": "x", "type": "REG_SZ", "data": "y"}]}})",
       ": machine.registry[0].path: expected a key of the board driver"},
      {"registry_dots",
       R"({"machine": {"registry": [{"path": "System\\CurrentControlSet\\Services\\Zendrat\\..\\..\\Tcpip", "name": "x", "type": "REG_SZ", "data": "y"}]}})",
       ": machine.registry[0].path: expected a key of the board driver"},
      {"registry_type",
       R"({"machine": {"registry": [{"path": "System\\CurrentControlSet\\Services\\Zendrat\\Parameters", "name": "Node1", "type": "REG_QWORD", "data": 1}]}})",
       ": machine.registry[0].type: expected \"REG_SZ\", \"REG_DWORD\" or \"REG_BINARY\""},
      {"interface_element",
       R"({"machine": {"deviceElements": [{"devInst": 1}], "deviceInterfaces": [{"path": "x", "element": 1}]}})",
       ": machine.deviceInterfaces[0].element: expected an integer from 0 to 0"},
      {"class", R"({"configuration": {"objects": [{"class": "MotionClass_12345678"}]}})",
       ": configuration.objects[0].class: expected a class of the store"},
      {"attribute_id",
       R"({"configuration": {"objects": [{"class": "MotionClass_178A75BF", "attributes": {"58C00015": 1}}]}})",
       ": configuration.objects[0].attributes.58C00015: expected an attribute id written as \"0x\" and 8 hex "
       "digits"},
      {"attribute_class",
       R"({"configuration": {"objects": [{"class": "BoardClass_075BE6E9", "attributes": {"0x68C00077": 1.5}}]}})",
       ": configuration.objects[0].attributes.0x68C00077: expected an attribute of the object's class"},
      {"attribute_value",
       R"({"configuration": {"objects": [{"class": "BoardClass_075BE6E9", "attributes": {"0x58C00015": -1}}]}})",
       ": configuration.objects[0].attributes.0x58C00015: expected an integer from 0 to 4294967295"},
      {"reference",
       R"({"configuration": {"objects": [{"ref": "b", "class": "BoardClass_075BE6E9", "attributes": {"0x20C00014": "m"}}]}})",
       ": configuration.objects[0].attributes.0x20C00014: expected the ref of an object of the configuration "
       "(\"m\" is none)"},
      {"child",
       R"({"configuration": {"objects": [{"ref": "b", "class": "BoardClass_075BE6E9", "children": ["b", "x"]}]}})",
       ": configuration.objects[0].children[1]: expected the ref of an object of the configuration (\"x\" is "
       "none)"},
      {"ref_twice",
       R"({"configuration": {"objects": [{"ref": "b", "class": "BoardClass_075BE6E9"}, {"ref": "b", "class": "BoardClass_075BE6E9"}]}})",
       ": configuration.objects[1].ref: expected a name that no other object bears"},
      {"data_version", R"({"configuration": {"dataVersion": 8}})",
       ": configuration.dataVersion: expected an integer from 0 to 7"},
  };
  for (const Case& c : cases) {
    const ScenarioFile scenario(c.name, c.text);
    // Naming the path as a string is needed for the concatenation below: operator+ is a template
    // and does not apply the conversion of ScenarioFile.
    const std::string& file = scenario;
    const Result r = RunTool({file, "discover"});
    // Status 2 means that the run was refused, as opposed to 1, where it took place and a command
    // failed.
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, "") << c.name << ": nothing may be printed of a run that did not happen";
    EXPECT_THAT(r.err, HasSubstr("vestoq-host: " + file + c.message)) << c.name;
  }
  const Result missing = RunTool({testing::TempDir() + "tools_host_no_such_file.json"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_THAT(missing.err, HasSubstr("tools_host_no_such_file.json: cannot be read"));
}

TEST(ToolsHost, BadCommandLinesAreRefusedBeforeAnythingRuns) {
  const std::string scenario = Example("three-boards.json");
  const struct {
    std::vector<std::string> args;
    // Just the distinctive part of the message, matched anywhere in standard error.
    const char* message;
  } cases[] = {
      {{}, "no scenario given"},
      {{scenario, "discover", "explode"}, "unknown command \"explode\""},
      {{scenario, "upgrade", "0"}, "command upgrade: expected FROM TO"},
      {{scenario, "upgrade", "zero", "7"}, "command upgrade: \"zero\" is not a number"},
      {{scenario, "removed", "0x1G"}, "command removed: \"0x1G\" is not a number"},
      {{scenario, "component-upgrade", "A1491D3D", "0", "7"}, "is not a GUID"},
      {{"--verbose", scenario}, "unknown option --verbose"},
  };
  // A number must be valid to its last character: "0x1G" is refused although it starts like one.
  for (const auto& c : cases) {
    const Result r = RunTool(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    // In the "explode" case a valid discover comes first and still prints nothing, so the whole
    // command line is checked before the first command runs.
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_THAT(r.err, HasSubstr(c.message));
  }
  // Asking for help needs no scenario and is no error: the usage goes to standard output and the
  // status is 0.
  const Result help = RunTool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("usage: vestoq-host"));
}

}  // namespace
