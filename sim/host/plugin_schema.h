// The plug-in's classes as the stand-in store knows them: what the host
// creates with each board object and each motion object.
//
//   sim::Host host(sim::PluginSchema());
//   GUID board = host.Create(vestoq::BoardClass_0C531F88);   // with its sub-objects
//   GUID motion = host.Create(vestoq::MotionClass_DC0987F5); // with its settings objects
//
// Board classes derive from BoardBaseClass and carry the board attributes; a
// board object comes with its AttrBoardChild object, its sub-object at
// AttrBoardSubObject with two parts, and, as the fixture chooses, an optional
// sub-object with one or two parts. A motion object comes with a settings
// object at every reference that its link tree follows, each holding the
// class's element count of elements; the synchronization settings reference
// of the four classes with full default tables holds a SyncSettingsClass
// object named "Synchronization Settings" with one SyncElementClass element.
//
// Motion objects, settings objects and their elements accept every attribute
// of a known type (their leaf lists are the tables' business); the other
// classes know exactly their attributes. The classes of the sub-objects, the
// settings objects and the elements are the host's, named by GUIDs of the
// stand-in's own.
#pragma once

#include <cstdint>

#include "platform/win.h"
#include "sim/host/schema.h"

namespace sim {

enum class OptionalSubObject { None, OnePart, TwoParts };

struct PluginSchemaOptions {
  // The two board classes that only the legacy removal names (D6D2A7C3 and
  // E181619B) derive from BoardBaseClass, as every other board class does.
  bool legacyClassesDeriveFromBoardBase = true;
  // What the board classes have at AttrBoardOptionalSubObject.
  OptionalSubObject optionalSubObject = OptionalSubObject::None;
};

// Adds (or replaces) the plug-in's classes.
void AddPluginClasses(Schema& schema, const PluginSchemaOptions& options = {});
Schema PluginSchema(const PluginSchemaOptions& options = {});

// The element count of the per-element settings objects of a motion class
// (2, 4, 6 or 8); 0 for a class that is not a motion class.
uint32_t PluginElementCount(const GUID& motionClass);

// The host's classes of the objects created with board and motion objects.
extern const GUID kBoardChildClass;
extern const GUID kBoardSubObjectClass;
extern const GUID kOptionalSubObjectClass;         // with two parts
extern const GUID kOptionalSubObjectOnePartClass;  // with its first part only
extern const GUID kSubObjectPartClass;
extern const GUID kSettingsElementClass;
// The settings class at AttrSettingsRef13 + i (i = 0 to 9).
GUID SettingsClassAt(uint32_t reference);

}  // namespace sim
