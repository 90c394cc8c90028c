// The plug-in's part of the configuration schema: the class GUIDs and the
// attribute ids that its code reads and writes. One list for every folder.
//
// An attribute id's top byte gives its value type (0x58 U32, 0x5A I32 flag,
// 0x68 F64, 0xB8 string, 0x20 reference, 0xEE reference array, 0xE2 array
// value), its second byte is 0xC0, and its low 16 bits number it within its
// class: one id can name different attributes of different classes.
#pragma once

#include <cstdint>

#include "platform/win.h"

namespace vestoq {

// The eight motion classes.
inline constexpr GUID MotionClass_178A75BF = {
    0x178A75BF, 0xC7BA, 0x488A, {0x96, 0x5D, 0xD0, 0x3F, 0x88, 0x3E, 0x79, 0xB1}};
inline constexpr GUID MotionClass_DC0987F5 = {
    0xDC0987F5, 0x4268, 0x43DA, {0x96, 0xDC, 0x9C, 0xC7, 0x8D, 0x9D, 0x38, 0xEE}};
inline constexpr GUID MotionClass_2CDE2B24 = {
    0x2CDE2B24, 0xAF49, 0x49B7, {0xBC, 0xCE, 0x07, 0xBD, 0xBF, 0xF9, 0xCA, 0xDF}};
inline constexpr GUID MotionClass_FE7FC4BB = {
    0xFE7FC4BB, 0x5184, 0x4518, {0x9C, 0xB4, 0xCE, 0xBB, 0xEF, 0xA6, 0x74, 0xDF}};
inline constexpr GUID MotionClass_3C6D2099 = {
    0x3C6D2099, 0x7D01, 0x447D, {0x99, 0x36, 0x4A, 0x74, 0x03, 0x2B, 0xE7, 0xD1}};
inline constexpr GUID MotionClass_D2CBE151 = {
    0xD2CBE151, 0x1D8E, 0x40DE, {0xAC, 0x78, 0xCB, 0x33, 0x5F, 0x9E, 0x1F, 0xB0}};
inline constexpr GUID MotionClass_6A50E97E = {
    0x6A50E97E, 0xBD5A, 0x4C5B, {0x99, 0x3F, 0xBA, 0x1C, 0x95, 0x4D, 0x1A, 0xB0}};
inline constexpr GUID MotionClass_E4FB42BC = {
    0xE4FB42BC, 0xA157, 0x4637, {0xAE, 0x07, 0x33, 0x4D, 0x65, 0x7D, 0x9F, 0x38}};

// The board classes: the 26 that board type codes choose, then the two that
// only the legacy board removal names.
inline constexpr GUID BoardClass_AB745077 = {
    0xAB745077, 0xA95A, 0x4A18, {0x88, 0xBE, 0x9D, 0x57, 0x8A, 0xB1, 0xCF, 0xE2}};
inline constexpr GUID BoardClass_A4B6482F = {
    0xA4B6482F, 0x09B4, 0x4AB7, {0xB3, 0x39, 0x7C, 0x00, 0x76, 0x49, 0xC5, 0x7D}};
inline constexpr GUID BoardClass_1DED31C0 = {
    0x1DED31C0, 0x8034, 0x4C6C, {0xBB, 0x39, 0x35, 0xF5, 0xEF, 0x49, 0xF1, 0x98}};
inline constexpr GUID BoardClass_B887567C = {
    0xB887567C, 0x52A1, 0x4B7F, {0x8F, 0x9E, 0xB0, 0xD7, 0x30, 0x27, 0x41, 0x22}};
inline constexpr GUID BoardClass_DE423C12 = {
    0xDE423C12, 0x2A11, 0x492B, {0x88, 0x70, 0xAF, 0x00, 0xBD, 0x0C, 0xF3, 0x51}};
inline constexpr GUID BoardClass_BE4063D2 = {
    0xBE4063D2, 0xE5CE, 0x405D, {0x84, 0x68, 0x33, 0xA0, 0x03, 0x6D, 0xA4, 0x0F}};
inline constexpr GUID BoardClass_046B7DD4 = {
    0x046B7DD4, 0x86D9, 0x405E, {0xBA, 0xBE, 0x62, 0xF8, 0x9B, 0xBB, 0xC5, 0x3D}};
inline constexpr GUID BoardClass_C3C25ACB = {
    0xC3C25ACB, 0x86E7, 0x435E, {0xA5, 0x6D, 0x56, 0x27, 0xCB, 0x78, 0x36, 0x2D}};
inline constexpr GUID BoardClass_3A93790A = {
    0x3A93790A, 0x9F84, 0x475B, {0xA0, 0x9E, 0x4B, 0x66, 0x15, 0x3A, 0x80, 0xDE}};
inline constexpr GUID BoardClass_075BE6E9 = {
    0x075BE6E9, 0xF5CC, 0x4216, {0x80, 0xFF, 0xBD, 0xD4, 0x22, 0x43, 0x2E, 0x48}};
inline constexpr GUID BoardClass_3085C2A6 = {
    0x3085C2A6, 0xF96F, 0x439C, {0x8D, 0x6A, 0x11, 0x42, 0xB1, 0x56, 0xEB, 0x08}};
inline constexpr GUID BoardClass_F664D35E = {
    0xF664D35E, 0xC43B, 0x465C, {0xBA, 0x71, 0xA9, 0x84, 0x9D, 0x7B, 0x1F, 0xC6}};
inline constexpr GUID BoardClass_F2A14D5A = {
    0xF2A14D5A, 0x9922, 0x4434, {0x97, 0x93, 0xFA, 0x23, 0xB6, 0xF4, 0x31, 0x03}};
inline constexpr GUID BoardClass_08538C48 = {
    0x08538C48, 0x74FA, 0x48CE, {0xBE, 0x63, 0xD8, 0x11, 0xDA, 0xE0, 0x58, 0x47}};
inline constexpr GUID BoardClass_0C531F88 = {
    0x0C531F88, 0x5985, 0x43E8, {0x81, 0x04, 0xCD, 0x32, 0x56, 0x35, 0x19, 0x69}};
inline constexpr GUID BoardClass_92F53003 = {
    0x92F53003, 0x1E88, 0x448D, {0x9D, 0x44, 0x25, 0x72, 0x92, 0xA5, 0xE6, 0x25}};
inline constexpr GUID BoardClass_195CABDE = {
    0x195CABDE, 0x0CD9, 0x4350, {0xAD, 0xB4, 0xA9, 0x45, 0xB2, 0xAF, 0x4F, 0xBA}};
inline constexpr GUID BoardClass_F5647C9C = {
    0xF5647C9C, 0x9419, 0x4170, {0xA4, 0x96, 0xFF, 0x26, 0x64, 0xFE, 0xC2, 0x34}};
inline constexpr GUID BoardClass_6F727EF2 = {
    0x6F727EF2, 0xC1DE, 0x4BC8, {0x8B, 0x67, 0x5D, 0xAD, 0x19, 0xD2, 0x74, 0xBF}};
inline constexpr GUID BoardClass_62B4BAE1 = {
    0x62B4BAE1, 0x9F3B, 0x402A, {0x86, 0xDE, 0xE0, 0x9F, 0x6A, 0x36, 0x46, 0x1F}};
inline constexpr GUID BoardClass_203920E5 = {
    0x203920E5, 0xF99F, 0x4FD9, {0x9C, 0x7B, 0x27, 0xE4, 0xB3, 0x13, 0xB9, 0x75}};
inline constexpr GUID BoardClass_AD3D4F35 = {
    0xAD3D4F35, 0x82AE, 0x4BA1, {0x9C, 0x5B, 0xF2, 0xFE, 0xCB, 0xA9, 0x3B, 0x2F}};
inline constexpr GUID BoardClass_FA4CBE1D = {
    0xFA4CBE1D, 0xBD9A, 0x4767, {0x8A, 0xD5, 0xDA, 0xDF, 0xB8, 0x03, 0x0E, 0x45}};
inline constexpr GUID BoardClass_AF4010A2 = {
    0xAF4010A2, 0xE3BB, 0x4C6B, {0x98, 0x9F, 0xE4, 0x96, 0x37, 0xF3, 0x90, 0xB4}};
inline constexpr GUID BoardClass_DF026FA6 = {
    0xDF026FA6, 0x10D0, 0x4EED, {0x83, 0x2C, 0x3C, 0x8B, 0xED, 0x09, 0x6A, 0xBD}};
inline constexpr GUID BoardClass_7AEF58D4 = {
    0x7AEF58D4, 0xB5EC, 0x49C0, {0x8A, 0xD6, 0x6E, 0xD7, 0x7D, 0x5B, 0xAF, 0x68}};
inline constexpr GUID BoardClass_D6D2A7C3 = {
    0xD6D2A7C3, 0xA373, 0x4DC6, {0xA1, 0x5F, 0x0E, 0x73, 0xFB, 0x52, 0xAD, 0x75}};
inline constexpr GUID BoardClass_E181619B = {
    0xE181619B, 0x9BC7, 0x4D99, {0x9E, 0x9A, 0x35, 0x88, 0x99, 0xEB, 0xB9, 0x09}};

inline constexpr GUID BoardBaseClass = {
    0x0D195B04, 0x376F, 0x416B, {0x82, 0xB3, 0x58, 0xE4, 0xC8, 0xA5, 0xFC, 0x5F}};
inline constexpr GUID SyncSettingsClass = {
    0x23C520FA, 0x7885, 0x4444, {0x8B, 0x4D, 0xE3, 0x49, 0x91, 0x33, 0xA9, 0xBF}};
inline constexpr GUID SyncElementClass = {
    0x55E87EAA, 0xE08B, 0x4EBA, {0x98, 0x31, 0x05, 0x38, 0x21, 0x85, 0x30, 0x78}};

// The motion classes in the order in which the experts compare them.
inline constexpr const GUID* MotionClassTable[] = {
    &MotionClass_178A75BF, &MotionClass_DC0987F5, &MotionClass_2CDE2B24, &MotionClass_FE7FC4BB,
    &MotionClass_3C6D2099, &MotionClass_D2CBE151, &MotionClass_6A50E97E, &MotionClass_E4FB42BC,
};

// The attribute ids, one list per kind of object that carries them, each
// entry X(name, id). Every id is declared from its list as a constant of its
// name; the lists also give tables of the names (the *AttributeNames arrays
// below), which tools use to show an attribute by the name the code knows it
// by. Within one kind, together with the tree's own attributes, an id names
// one attribute.
// clang-format off

// Attributes that every object of the plug-in's tree carries.
#define VESTOQ_TREE_ATTRIBUTES(X) \
  X(AttrName, 0xB8C0000B)      /* wide string */ \
  X(AttrChildren, 0xEEC0000C)  /* reference array: the children */ \
  X(AttrParents, 0xEEC001A4)   /* reference array: the parents */ \
  X(AttrPluginMark, 0x5AC00009)

// Motion objects: their settings objects.
#define VESTOQ_MOTION_ATTRIBUTES(X) \
  X(AttrSettingsRef13, 0x20C00013) \
  X(AttrSettingsRef14, 0x20C00014) \
  X(AttrSettingsRef15, 0x20C00015) \
  X(AttrSettingsRef16, 0x20C00016) \
  X(AttrSettingsRef17, 0x20C00017) \
  X(AttrSettingsRef18, 0x20C00018) \
  X(AttrSettingsRef19, 0x20C00019) \
  X(AttrSettingsRef1A, 0x20C0001A) \
  X(AttrSettingsRef1B, 0x20C0001B) \
  X(AttrSettingsRef1C, 0x20C0001C)

// Settings objects, the synchronization settings objects among them.
#define VESTOQ_SETTINGS_ATTRIBUTES(X) \
  X(AttrElements, 0xEEC00010)      /* reference array of a settings object */ \
  X(AttrElementCount, 0x58C00012)  /* U32: the number of its elements */

// Synchronization settings objects.
#define VESTOQ_SYNC_SETTINGS_ATTRIBUTES(X) \
  X(AttrSyncSettingsValue11, 0x58C00011)

// Element values that the table preamble and the step to version 6 touch.
#define VESTOQ_ELEMENT_ATTRIBUTES(X) \
  X(AttrElementValue10, 0x68C00010) \
  X(AttrElementValue4F, 0x68C0004F) \
  X(AttrElementValueD4, 0x68C000D4) \
  X(AttrElementValueD5, 0x68C000D5) \
  X(AttrElementValueD6, 0x68C000D6) \
  X(AttrElementValueD7, 0x68C000D7)

// Board objects.
#define VESTOQ_BOARD_ATTRIBUTES(X) \
  X(AttrBoardSlot, 0x58C00015) \
  X(AttrBoardType, 0x58C00013) \
  X(AttrBoardIdentity, 0x58C00018) \
  X(AttrBoardPresent, 0x5AC00011) \
  X(AttrCreatedByScan, 0x5AC0000E) \
  X(AttrMotionObject, 0x20C00014) \
  X(AttrBoardChild, 0x20C00016) \
  X(AttrBoardSubObject, 0x20C00017) \
  X(AttrBoardOptionalSubObject, 0x20C00400)

// The board's child object.
#define VESTOQ_BOARD_CHILD_ATTRIBUTES(X) \
  X(AttrBoardChildInfo, 0x58C00010) \
  X(AttrBoardChildSetting, 0x58C00017)

// The board's sub-objects (at AttrBoardSubObject and AttrBoardOptionalSubObject): their parts.
#define VESTOQ_BOARD_SUB_OBJECT_ATTRIBUTES(X) \
  X(AttrSubObjectRef10, 0x20C00010) \
  X(AttrSubObjectRef11, 0x20C00011)

// clang-format on

#define VESTOQ_DECLARE_ATTRIBUTE(name, id) inline constexpr uint32_t name = id;
VESTOQ_TREE_ATTRIBUTES(VESTOQ_DECLARE_ATTRIBUTE)
VESTOQ_MOTION_ATTRIBUTES(VESTOQ_DECLARE_ATTRIBUTE)
VESTOQ_SETTINGS_ATTRIBUTES(VESTOQ_DECLARE_ATTRIBUTE)
VESTOQ_SYNC_SETTINGS_ATTRIBUTES(VESTOQ_DECLARE_ATTRIBUTE)
VESTOQ_ELEMENT_ATTRIBUTES(VESTOQ_DECLARE_ATTRIBUTE)
VESTOQ_BOARD_ATTRIBUTES(VESTOQ_DECLARE_ATTRIBUTE)
VESTOQ_BOARD_CHILD_ATTRIBUTES(VESTOQ_DECLARE_ATTRIBUTE)
VESTOQ_BOARD_SUB_OBJECT_ATTRIBUTES(VESTOQ_DECLARE_ATTRIBUTE)
#undef VESTOQ_DECLARE_ATTRIBUTE

// An attribute id with the name it is declared by.
struct AttributeName {
  uint32_t id;
  const char* name;
};

#define VESTOQ_ATTRIBUTE_NAME(name, id) AttributeName{name, #name},
inline constexpr AttributeName TreeAttributeNames[] = {VESTOQ_TREE_ATTRIBUTES(VESTOQ_ATTRIBUTE_NAME)};
inline constexpr AttributeName MotionAttributeNames[] = {VESTOQ_MOTION_ATTRIBUTES(VESTOQ_ATTRIBUTE_NAME)};
inline constexpr AttributeName SettingsAttributeNames[] = {VESTOQ_SETTINGS_ATTRIBUTES(VESTOQ_ATTRIBUTE_NAME)};
inline constexpr AttributeName SyncSettingsAttributeNames[] = {
    VESTOQ_SYNC_SETTINGS_ATTRIBUTES(VESTOQ_ATTRIBUTE_NAME)};
inline constexpr AttributeName ElementAttributeNames[] = {VESTOQ_ELEMENT_ATTRIBUTES(VESTOQ_ATTRIBUTE_NAME)};
inline constexpr AttributeName BoardAttributeNames[] = {VESTOQ_BOARD_ATTRIBUTES(VESTOQ_ATTRIBUTE_NAME)};
inline constexpr AttributeName BoardChildAttributeNames[] = {
    VESTOQ_BOARD_CHILD_ATTRIBUTES(VESTOQ_ATTRIBUTE_NAME)};
inline constexpr AttributeName BoardSubObjectAttributeNames[] = {
    VESTOQ_BOARD_SUB_OBJECT_ATTRIBUTES(VESTOQ_ATTRIBUTE_NAME)};
#undef VESTOQ_ATTRIBUTE_NAME

}  // namespace vestoq
