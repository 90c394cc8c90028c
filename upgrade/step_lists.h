// Which writer each upgrade step hands the objects of each motion class to.
//
// A step's list serves both cascades: the configuration-wide step walks every
// class of its list in order, and a single object's step looks its class up in
// the first `objectCount` entries, a prefix of the same list. A class that is
// not in the part a cascade uses gets nothing from that step.
#pragma once

#include <cstdint>

#include "platform/win.h"
#include "store/schema_ids.h"
#include "tables/version5_tables.h"
#include "upgrade/default_writers.h"

struct IquvObject;

namespace vestoq {
namespace upgrade {

struct ClassWriter {
  const GUID* classId;
  void (*write)(IquvObject* object);
};

struct StepWriters {
  uint32_t targetVersion;
  const ClassWriter* writers;
  uint32_t count;        // walked by the configuration-wide step, in order
  uint32_t objectCount;  // looked up by a single object's step
};

inline constexpr ClassWriter Version3Writers[] = {
    {&MotionClass_178A75BF, &ApplyVersion3Defaults_178A75BF},
    {&MotionClass_3C6D2099, &ApplyVersion3Defaults_3C6D2099},
    {&MotionClass_6A50E97E, &ApplyVersion3Defaults_6A50E97E},
    {&MotionClass_D2CBE151, &ApplyVersion3Defaults_D2CBE151},
    {&MotionClass_E4FB42BC, &ApplyVersion3Defaults_E4FB42BC},
};

inline constexpr ClassWriter Version4Writers[] = {
    {&MotionClass_178A75BF, &ApplyVersion4Defaults_178A75BF},
};

// A single object gets the tables of the first three classes only.
inline constexpr ClassWriter Version5Writers[] = {
    {&MotionClass_178A75BF, &ApplyVersion5Defaults_178A75BF},
    {&MotionClass_DC0987F5, &ApplyVersion5Defaults_DC0987F5},
    {&MotionClass_FE7FC4BB, &ApplyVersion5Defaults_FE7FC4BB},
    {&MotionClass_2CDE2B24, &ApplyVersion5Defaults_2CDE2B24},
    {&MotionClass_6A50E97E, &ApplyVersion5Defaults_6A50E97E},
    {&MotionClass_D2CBE151, &ApplyVersion5Defaults_D2CBE151},
    {&MotionClass_E4FB42BC, &ApplyVersion5Defaults_E4FB42BC},
};

inline constexpr ClassWriter Version7Writers[] = {
    {&MotionClass_2CDE2B24, &ApplyVersion7Defaults_2CDE2B24},
    {&MotionClass_178A75BF, &ApplyVersion7Defaults_178A75BF},
};

template <uint32_t N>
constexpr StepWriters Step(uint32_t target, const ClassWriter (&writers)[N], uint32_t objectCount) {
  return StepWriters{target, writers, N, objectCount};
}

// The writer steps; the step to version 6 is the replacement, not a writer.
inline constexpr StepWriters Version3Step = Step(3, Version3Writers, 5);
inline constexpr StepWriters Version4Step = Step(4, Version4Writers, 1);
inline constexpr StepWriters Version5Step = Step(5, Version5Writers, 3);
inline constexpr StepWriters Version7Step = Step(7, Version7Writers, 2);

static_assert(Version3Step.objectCount <= Version3Step.count &&
              Version4Step.objectCount <= Version4Step.count &&
              Version5Step.objectCount <= Version5Step.count &&
              Version7Step.objectCount <= Version7Step.count);

// The writer that a single object of `classId` gets in the step, or NULL.
// Classes match by the exact GUID.
inline void (*ObjectWriterFor(const StepWriters& step, const GUID& classId))(IquvObject*) {
  for (uint32_t i = 0; i < step.objectCount; ++i)
    if (*step.writers[i].classId == classId) return step.writers[i].write;
  return nullptr;
}

}  // namespace upgrade
}  // namespace vestoq
