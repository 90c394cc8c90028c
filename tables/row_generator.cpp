// The one row generator behind every version-5 table.
#include "tables/table_engine.h"

namespace vestoq {
namespace tables {
namespace {

// Copies the token of `texts` that covers offset `offset` of its run into `out`.
void CopyToken(const char* texts, uint16_t offset, char* out) {
  const uint16_t tokens = detail::TokenCount(texts);
  uint16_t wanted = static_cast<uint16_t>(offset % tokens);
  const char* p = texts;
  for (;;) {
    while (detail::IsSeparator(*p)) ++p;
    if (wanted == 0) break;
    while (*p != '\0' && !detail::IsSeparator(*p)) ++p;
    --wanted;
  }
  size_t length = 0;
  while (p[length] != '\0' && !detail::IsSeparator(p[length]) && length < MaxValueTextLength) {
    out[length] = p[length];
    ++length;
  }
  out[length] = '\0';
}

// The value text of one leaf of one element.
void ValueText(const RoleValues& values, uint32_t element, uint16_t position, char* out) {
  for (uint16_t i = 0; i < values.overrideCount; ++i) {
    const ValueOverride& o = values.overrides[i];
    if (o.element == element && o.position == position) {
      CopyToken(o.text, 0, out);
      return;
    }
  }
  uint16_t start = 1;
  for (uint16_t i = 0; i < values.runCount; ++i) {
    const ValueRun& run = values.runs[i];
    if (position < start + run.count) {
      CopyToken(run.texts, static_cast<uint16_t>(position - start), out);
      return;
    }
    start = static_cast<uint16_t>(start + run.count);
  }
  out[0] = '\0';  // unreachable for a well-formed table
}

// The role after `role` in row order, or false after the last.
bool NextRole(Role role, Role* next) {
  if (role == Role::SynchronizationSettings) return false;
  *next = static_cast<Role>(RoleIndex(role) + 1);
  return true;
}

}  // namespace

bool RowGenerator::Advance() {
  if (!started_) {
    started_ = true;
    element_ = 0;
    if (table_.form == TableForm::Full) {
      nameRow_ = true;
      role_ = Role::FindReferenceSettings;
      position_ = 0;
      return true;
    }
    role_ = Role::RootBlock;
    position_ = 1;
    return true;
  }
  if (nameRow_) {
    nameRow_ = false;
    role_ = Role::RootBlock;
    position_ = 1;
    return true;
  }
  if (++position_ <= LeafCount(LeafListOf(role_))) return true;
  position_ = 1;
  if (++element_ < ElementsOf(table_, role_)) return true;
  element_ = 0;
  Role next = role_;
  while (NextRole(next, &next)) {
    if (ElementsOf(table_, next) > 0) {
      role_ = next;
      return true;
    }
  }
  return false;
}

void RowGenerator::Build() {
  const ReferenceLayout& layout = *table_.layout;
  if (nameRow_) {
    records_[0] = {layout[Role::FindReferenceSettings], AttributeKind::Reference, ""};
    records_[1] = {AttrName, AttributeKind::String, FindReferenceSettingsName};
    count_ = 2;
    return;
  }
  const uint32_t leaf = LeafIdAt(LeafListOf(role_), position_);
  ValueText(table_.values[RoleIndex(role_)], element_, position_, value_);
  const AttributePathRecord set = {leaf, KindForType(TypeOf(leaf)), value_};
  if (role_ == Role::RootBlock) {
    records_[0] = set;
    count_ = 1;
    return;
  }
  index_[0] = static_cast<char>('0' + element_);
  index_[1] = '\0';
  records_[0] = {layout[role_], AttributeKind::Reference, ""};
  records_[1] = {AttrElements, AttributeKind::Element, index_};
  records_[2] = set;
  count_ = 3;
}

bool RowGenerator::Next() {
  if (done_) return false;
  if (!Advance()) {
    done_ = true;
    count_ = 0;
    return false;
  }
  Build();
  return true;
}

}  // namespace tables
}  // namespace vestoq
