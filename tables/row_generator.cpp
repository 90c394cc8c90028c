// The one row generator behind every version-5 table.
#include "tables/table_engine.h"

namespace vestoq {
namespace tables {
namespace {

// The first token of `texts`: past any leading separators.
const char* FirstToken(const char* texts) {
  while (detail::IsSeparator(*texts)) ++texts;
  return texts;
}

// The token after the one at `token`, back to the first of `texts` after the
// last: the tokens of a run are used in turn and repeated.
const char* NextToken(const char* token, const char* texts) {
  while (*token != '\0' && !detail::IsSeparator(*token)) ++token;
  token = FirstToken(token);
  return *token != '\0' ? token : FirstToken(texts);
}

// Copies the token at `token` into `out`, at most MaxValueTextLength characters.
void CopyToken(const char* token, char* out) {
  size_t length = 0;
  while (token[length] != '\0' && !detail::IsSeparator(token[length]) && length < MaxValueTextLength) {
    out[length] = token[length];
    ++length;
  }
  out[length] = '\0';
}

// The role after `role` in row order, or false after the last.
bool NextRole(Role role, Role* next) {
  if (role == Role::SynchronizationSettings) return false;
  *next = static_cast<Role>(RoleIndex(role) + 1);
  return true;
}

}  // namespace

void RowGenerator::EnterRole(Role role) {
  role_ = role;
  element_ = 0;
  leaves_ = LeafListOf(role);
  leafCount_ = LeafCount(leaves_);
  elementCount_ = ElementsOf(table_, role);
  values_ = &table_.values[RoleIndex(role)];
  StartElement();
}

// Puts both cursors on the first leaf of element_, and writes the records that
// every row of the element shares.
void RowGenerator::StartElement() {
  position_ = 1;
  leafRun_ = 0;
  leafOffset_ = 0;
  while (leafRun_ < leaves_.runCount && LeavesIn(leaves_.runs[leafRun_]) == 0) ++leafRun_;
  valueRun_ = 0;
  valueOffset_ = 0;
  while (valueRun_ < values_->runCount && values_->runs[valueRun_].count == 0) ++valueRun_;
  token_ = valueRun_ < values_->runCount ? FirstToken(values_->runs[valueRun_].texts) : nullptr;

  elementHasOverrides_ = false;
  for (uint16_t i = 0; i < values_->overrideCount; ++i)
    if (values_->overrides[i].element == element_) elementHasOverrides_ = true;

  if (role_ == Role::RootBlock) {
    count_ = 1;
    return;
  }
  index_[0] = static_cast<char>('0' + element_);
  index_[1] = '\0';
  records_[0] = {(*table_.layout)[role_], AttributeKind::Reference, ""};
  records_[1] = {AttrElements, AttributeKind::Element, index_};
  count_ = 3;
}

// Moves both cursors on by one leaf (position_ has already moved).
void RowGenerator::StepToNextLeaf() {
  if (leafRun_ < leaves_.runCount && ++leafOffset_ >= LeavesIn(leaves_.runs[leafRun_])) {
    leafOffset_ = 0;
    do ++leafRun_;
    while (leafRun_ < leaves_.runCount && LeavesIn(leaves_.runs[leafRun_]) == 0);
  }
  if (valueRun_ >= values_->runCount) return;
  const ValueRun* run = &values_->runs[valueRun_];
  if (++valueOffset_ < run->count) {
    token_ = NextToken(token_, run->texts);
    return;
  }
  valueOffset_ = 0;
  do ++valueRun_;
  while (valueRun_ < values_->runCount && values_->runs[valueRun_].count == 0);
  token_ = valueRun_ < values_->runCount ? FirstToken(values_->runs[valueRun_].texts) : nullptr;
}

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
    EnterRole(Role::RootBlock);
    return true;
  }
  if (nameRow_) {
    nameRow_ = false;
    EnterRole(Role::RootBlock);
    return true;
  }
  if (++position_ <= leafCount_) {
    StepToNextLeaf();
    return true;
  }
  if (++element_ < elementCount_) {
    StartElement();
    return true;
  }
  Role next = role_;
  while (NextRole(next, &next)) {
    if (ElementsOf(table_, next) > 0) {
      EnterRole(next);
      return true;
    }
  }
  element_ = 0;
  return false;
}

void RowGenerator::Build() {
  if (nameRow_) {
    records_[0] = {(*table_.layout)[Role::FindReferenceSettings], AttributeKind::Reference, ""};
    records_[1] = {AttrName, AttributeKind::String, FindReferenceSettingsName};
    count_ = 2;
    return;
  }
  const uint32_t leaf = leafRun_ < leaves_.runCount ? LeafIdInRun(leaves_.runs[leafRun_], leafOffset_) : 0;
  const char* token = token_;
  if (elementHasOverrides_) {
    for (uint16_t i = 0; i < values_->overrideCount; ++i) {
      const ValueOverride& o = values_->overrides[i];
      if (o.element == element_ && o.position == position_) {
        token = FirstToken(o.text);
        break;
      }
    }
  }
  if (token)
    CopyToken(token, value_);
  else
    value_[0] = '\0';  // unreachable for a well-formed table
  records_[count_ - 1] = {leaf, KindForType(TypeOf(leaf)), value_};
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
