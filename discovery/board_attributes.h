// Attribute ids of the board objects, their sub-objects and the motion objects'
// settings references, as the discovery reads and writes them. The top byte of
// an id is its value type (0x58 U32, 0x5A I32 flag, 0xB8 string, 0x20 reference,
// 0xEE reference array); one id may mean different attributes in different classes.
#pragma once

#include <cstdint>

namespace vestoq {

// Board object.
constexpr uint32_t AttrPluginMark = 0x5AC00009;  // also on motion objects and board sub-objects
constexpr uint32_t AttrCreatedByScan = 0x5AC0000E;
constexpr uint32_t AttrBoardPresent = 0x5AC00011;
constexpr uint32_t AttrBoardType = 0x58C00013;
constexpr uint32_t AttrMotionObject = 0x20C00014;
constexpr uint32_t AttrBoardSlot = 0x58C00015;
constexpr uint32_t AttrBoardChild = 0x20C00016;
constexpr uint32_t AttrBoardSubObject = 0x20C00017;
constexpr uint32_t AttrBoardIdentity = 0x58C00018;
constexpr uint32_t AttrBoardOptionalSubObject = 0x20C00400;

// The AttrBoardChild object.
constexpr uint32_t AttrBoardChildInfo = 0x58C00010;

// Either board sub-object: its two parts.
constexpr uint32_t AttrSubObjectRef10 = 0x20C00010;
constexpr uint32_t AttrSubObjectRef11 = 0x20C00011;

// Motion object: the references to its settings objects.
constexpr uint32_t AttrSettingsRef13 = 0x20C00013;
constexpr uint32_t AttrSettingsRef14 = 0x20C00014;
constexpr uint32_t AttrSettingsRef15 = 0x20C00015;
constexpr uint32_t AttrSettingsRef16 = 0x20C00016;
constexpr uint32_t AttrSettingsRef17 = 0x20C00017;
constexpr uint32_t AttrSettingsRef18 = 0x20C00018;
constexpr uint32_t AttrSettingsRef19 = 0x20C00019;
constexpr uint32_t AttrSettingsRef1A = 0x20C0001A;
constexpr uint32_t AttrSettingsRef1B = 0x20C0001B;
constexpr uint32_t AttrSettingsRef1C = 0x20C0001C;

// Settings object.
constexpr uint32_t AttrElements = 0xEEC00010;
constexpr uint32_t AttrElementCount = 0x58C00012;

// Every object: its name and the two-way links.
constexpr uint32_t AttrName = 0xB8C0000B;
constexpr uint32_t AttrChildren = 0xEEC0000C;
constexpr uint32_t AttrParents = 0xEEC001A4;

}  // namespace vestoq
