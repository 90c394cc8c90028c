#include "bench/replay.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>

namespace bench {
namespace {

// Part of the key under which Compile looks up open strings, so the form has to match the log's
// digit for digit: 26 becomes 0x0000001A.
std::string HexText(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v));
  return text;
}

// The input and the output of a logged value: "in -> out", "-> out" or "in".
void SplitValue(const std::string& value, std::string* in, std::string* out) {
  // Tested first because a value without input starts with the arrow itself and lacks the leading
  // space that the search below needs. It also keeps an output text that contains an arrow in one
  // piece.
  if (value.compare(0, 3, "-> ") == 0) {
    in->clear();
    *out = value.substr(3);
    return;
  }
  // The first arrow splits: "5 -> x" gives "5" and "x". Without an arrow the whole value is input.
  const size_t arrow = value.find(" -> ");
  if (arrow == std::string::npos) {
    *in = value;
    out->clear();
    return;
  }
  *in = value.substr(0, arrow);
  *out = value.substr(arrow + 4);
}

// Takes what stands between the first and the last quote, so quotes inside the text survive and
// anything after the closing one is dropped: "a"b" x gives a"b. A lone quote has no partner and
// throws.
std::string Unquote(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"') {
    const size_t last = text.rfind('"');
    if (last > 0) return text.substr(1, last - 1);
  }
  throw std::runtime_error("expected a quoted text: " + text);
}

// Decodes UTF-8 into the UTF-16 that the string setters take. The input is taken to be well
// formed: continuation bytes are not checked, and a sequence cut off by the end of the text is
// decoded from the bytes present.
std::u16string Utf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    size_t n = 1;
    // The lead byte gives the sequence length and the top bits of the code point. C3 A9 starts
    // with 3 and n = 2; the loop below then makes (3 << 6) | 0x29 = 0xE9.
    if (c >= 0xF0) {
      cp = c & 0x07;
      n = 4;
    } else if (c >= 0xE0) {
      cp = c & 0x0F;
      n = 3;
    } else if (c >= 0xC0) {
      cp = c & 0x1F;
      n = 2;
    }
    for (size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    i += n;
    // Code points above 0xFFFF need a surrogate pair. For 0x1F600 the remainder is 0xF600, whose
    // upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

// Items are cut at comma and space, so an item must not contain that pair itself. "[]" has an
// empty body and gives an empty list.
std::vector<std::string> SplitList(const std::string& text) {  // "[a, b]"
  if (text.size() < 2 || text.front() != '[' || text.back() != ']')
    throw std::runtime_error("expected a list: " + text);
  std::vector<std::string> items;
  const std::string body = text.substr(1, text.size() - 2);
  size_t start = 0;
  while (start < body.size()) {
    size_t comma = body.find(", ", start);
    if (comma == std::string::npos) comma = body.size();
    items.push_back(body.substr(start, comma - start));
    // After the last item this lands beyond the end of the body, which ends the loop.
    start = comma + 2;
  }
  return items;
}

// Writes to id only after all eleven fields were read, so a caller can try it on any text and keep
// its id unchanged on false.
bool ParseGuidText(const std::string& text, GUID* id) {
  unsigned d1 = 0, d2 = 0, d3 = 0, b[8] = {};
  if (std::sscanf(text.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d1, &d2, &d3, &b[0], &b[1], &b[2],
                  &b[3], &b[4], &b[5], &b[6], &b[7]) != 11)
    return false;
  id->Data1 = d1;
  id->Data2 = static_cast<uint16_t>(d2);
  id->Data3 = static_cast<uint16_t>(d3);
  for (int i = 0; i < 8; ++i) id->Data4[i] = static_cast<uint8_t>(b[i]);
  return true;
}

// Whether an op's target is an object slot: the IquvObject calls and the
// host's set-from-text on an object. Every other op's target indexes a table
// of its own kind (classes, queries, enumerations, texts).
constexpr bool TargetsObject(OpKind kind) {
  return kind <= OpKind::ObjectGetConfiguration || kind == OpKind::SetFromString;
}

// Compares raw bytes. The order has no meaning as a number, but it is strict and consistent, which
// is what std::map needs.
struct GuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

// The state of one compilation: slot tables by name.
class Compiler {
 public:
  Compiler(const sim::Host& host, std::unordered_map<std::string, GUID> labels)
      : host_(host), labels_(std::move(labels)) {
    // The log names classes by their schema name, while the calls to be replayed take the id.
    for (const sim::ClassDef& c : host.GetSchema().Classes()) classIds_[c.name] = c.id;
  }

  // Slots go by id and not by label, so two labels of one object share a slot. "NULL" becomes -1,
  // which Run turns back into a null pointer. A text that is neither a known label nor a GUID
  // throws at compile time, before anything is measured.
  int32_t ObjectSlot(const std::string& label) {
    if (label == "NULL") return -1;
    GUID id{};
    auto it = labels_.find(label);
    if (it != labels_.end()) {
      id = it->second;
    } else if (!ParseGuidText(label, &id)) {
      throw std::runtime_error("unknown object " + label);
    }
    auto slot = objectSlots_.find(id);
    if (slot != objectSlots_.end()) return slot->second;
    // The slot is the index into objectIds_. Prepare fills its pointer table in that same order,
    // so entries must not be moved or removed.
    const int32_t n = static_cast<int32_t>(objectIds_.size());
    objectIds_.push_back(id);
    objectSlots_[id] = n;
    return n;
  }
  // Hands out dense slots in order of first appearance: a first name gets 0, a second 1, and the
  // first one seen again gets 0. The table's size is therefore also the number of slots that
  // Prepare must provide, which holds as long as nothing is erased.
  static int32_t Named(std::unordered_map<std::string, int32_t>& table, const std::string& name) {
    auto it = table.find(name);
    if (it != table.end()) return it->second;
    const int32_t n = static_cast<int32_t>(table.size());
    table[name] = n;
    return n;
  }
  // Falls back to GUID text for a class that the schema does not name.
  GUID ClassId(const std::string& name) const {
    auto it = classIds_.find(name);
    if (it != classIds_.end()) return it->second;
    GUID id{};
    if (!ParseGuidText(name, &id)) throw std::runtime_error("unknown class " + name);
    return id;
  }

  const sim::Host& host_;
  std::unordered_map<std::string, GUID> labels_;
  std::unordered_map<std::string, GUID> classIds_;
  // This map and objectIds_ are inverses of each other, id to slot and slot to id, and grow
  // together in ObjectSlot.
  std::map<GUID, int32_t, GuidLess> objectSlots_;
  std::vector<GUID> objectIds_;
  std::unordered_map<std::string, int32_t> classes_, queries_, enums_;
  // Texts handed out by GetString and not yet freed, by what quvFree will log.
  std::map<std::string, std::deque<int32_t>> openStrings_;
  // Each GetString takes a new slot, even for a text seen before, because each call hands out a
  // buffer that is freed on its own.
  int32_t strings_ = 0;
};

// The keys are spelled as sim::Call::Name() returns them. A logged call that has no entry here
// makes Compile throw, so a new kind needs an entry here, a case in Run and, if it has arguments
// or a result, one in Compile.
const std::map<std::string, OpKind>& KindsByName() {
  static const std::map<std::string, OpKind> kinds = {
      {"IquvObject::GetID", OpKind::ObjectGetID},
      {"IquvObject::GetClass", OpKind::ObjectGetClass},
      {"IquvObject::Commit", OpKind::ObjectCommit},
      {"IquvObject::Revert", OpKind::ObjectRevert},
      {"IquvObject::SetI32", OpKind::ObjectSetI32},
      {"IquvObject::SetU32", OpKind::ObjectSetU32},
      {"IquvObject::SetF64", OpKind::ObjectSetF64},
      {"IquvObject::SetString", OpKind::ObjectSetString},
      {"IquvObject::SetReference", OpKind::ObjectSetReference},
      {"IquvObject::SetReferenceArray", OpKind::ObjectSetReferenceArray},
      {"IquvObject::GetU32", OpKind::ObjectGetU32},
      {"IquvObject::GetF64", OpKind::ObjectGetF64},
      {"IquvObject::GetString", OpKind::ObjectGetString},
      {"IquvObject::GetReference", OpKind::ObjectGetReference},
      {"IquvObject::GetReferenceArray", OpKind::ObjectGetReferenceArray},
      {"IquvObject::AddToReferenceArray", OpKind::ObjectAddToReferenceArray},
      {"IquvObject::RemoveFromReferenceArray", OpKind::ObjectRemoveFromReferenceArray},
      {"IquvObject::GetConfiguration", OpKind::ObjectGetConfiguration},
      {"IquvClass::GetID", OpKind::ClassGetID},
      {"IquvConfiguration::CreateObjectQuery", OpKind::ConfigCreateObjectQuery},
      {"IquvConfiguration::Commit", OpKind::ConfigCommit},
      {"IquvConfiguration::Revert", OpKind::ConfigRevert},
      {"IquvConfiguration::CreateObject", OpKind::ConfigCreateObject},
      {"IquvConfiguration::RemoveObject", OpKind::ConfigRemoveObject},
      {"IquvConfiguration::GetObject", OpKind::ConfigGetObject},
      {"IquvConfiguration::EnumObjects", OpKind::ConfigEnumObjects},
      {"IquvQuery::AddI32Term", OpKind::QueryAddI32Term},
      {"IquvQuery::AddU32Term", OpKind::QueryAddU32Term},
      {"IquvQuery::AddStringTerm", OpKind::QueryAddStringTerm},
      {"IquvEnumID::Next", OpKind::EnumNext},
      {"quvutils::quvSetAttributeValueFromString", OpKind::SetFromString},
      {"quvutils::quvFree", OpKind::Free},
  };
  return kinds;
}

// Parsing in 64 bits accepts both signed and unsigned logs: "4294967295" fits, and "-1" wraps to
// 0xFFFFFFFF, which Run casts back to -1 for the signed calls.
uint32_t Number(const std::string& text) { return static_cast<uint32_t>(std::stoll(text, nullptr, 10)); }

// The last two words of "Class name derived flags" and what stands before them.
std::vector<std::string> LastWords(const std::string& text, size_t n, std::string* rest) {
  // Works from the right because the name in front may contain spaces. "A B 1 0" with n = 2 gives
  // the words "1" and "0", in reading order, and leaves "A B".
  std::vector<std::string> words(n);
  std::string left = text;
  for (size_t i = n; i-- > 0;) {
    const size_t space = left.rfind(' ');
    if (space == std::string::npos) throw std::runtime_error("too few words: " + text);
    words[i] = left.substr(space + 1);
    left = left.substr(0, space);
  }
  *rest = left;
  return words;
}

}  // namespace

// Reflects the host at the moment of the call. Compile is therefore given a map taken before the
// run and adds those of the state after it.
std::unordered_map<std::string, GUID> LabelsOf(const sim::Host& host) {
  std::unordered_map<std::string, GUID> labels;
  for (const GUID& id : host.Objects()) labels[host.Label(id)] = id;
  return labels;
}

// Reads the log once, in order, and throws on a call it cannot reproduce, since a replay with
// calls left out would no longer be a baseline for the run. emplace does not overwrite, so on a
// clash the caller's labels win over those of the host after the run, and these over the targets
// in the log.
Replay Replay::Compile(const sim::Host& host, std::unordered_map<std::string, GUID> labels) {
  for (const auto& [label, id] : LabelsOf(host)) labels.emplace(label, id);
  for (const sim::Call& call : host.Log()) {
    // Adds objects that the log names as targets but neither label map knows. Calls with an empty
    // target or a zero id have no object to add.
    if (!call.target.empty() && !(call.object == GUID{})) labels.emplace(call.target, call.object);
  }
  Compiler c(host, std::move(labels));
  Replay r;
  // An upper bound on the interface pointers that Run will collect. Each case whose counterpart in
  // Run calls keep must add to it, so that the reserved vector does not grow, and allocate, within
  // the measured time.
  size_t held = 0;
  for (const sim::Call& call : host.Log()) {
    auto kind = KindsByName().find(call.Name());
    if (kind == KindsByName().end()) throw std::runtime_error("cannot replay " + call.ToString());
    if (call.faulted) throw std::runtime_error("a faulted call in the log: " + call.ToString());
    Op op;
    op.kind = kind->second;
    op.attr = call.attribute;
    op.hr = call.hr;
    std::string in, out;
    SplitValue(call.value, &in, &out);
    const bool onObject = call.interfaceName == "IquvObject";
    // Targets of other interfaces live in other slot tables and are resolved in their own cases or
    // after the switch.
    if (onObject) op.target = c.ObjectSlot(call.target);
    switch (op.kind) {
      case OpKind::ObjectGetClass:
        // The class is known by its name here and again as the target of a later IquvClass::GetID,
        // so both reach the same slot.
        op.result = Compiler::Named(c.classes_, out);
        ++held;
        break;
      case OpKind::ObjectCommit:
        ++held;
        break;
      case OpKind::ObjectSetI32:
      case OpKind::ObjectSetU32:
      case OpKind::QueryAddI32Term:
      case OpKind::QueryAddU32Term:
        op.number = Number(in);
        break;
      case OpKind::ObjectSetF64:
        op.real = std::stod(in);
        break;
      case OpKind::ObjectSetString:
      case OpKind::QueryAddStringTerm:
        op.list = static_cast<uint32_t>(r.texts_.size());
        // Takes the whole value and not the split input, because a text that itself contains " ->
        // " would have been cut in two.
        r.texts_.push_back(Utf16(Unquote(call.value)));
        break;
      case OpKind::ObjectSetReference:
      case OpKind::ObjectAddToReferenceArray:
      case OpKind::ObjectRemoveFromReferenceArray:
        op.result = c.ObjectSlot(in);  // the argument
        break;
      case OpKind::ObjectSetReferenceArray: {
        std::vector<int32_t> slots;
        for (const std::string& item : SplitList(in)) slots.push_back(c.ObjectSlot(item));
        op.number = static_cast<uint32_t>(slots.size());
        op.list = static_cast<uint32_t>(r.lists_.size());
        // One scratch buffer serves all array calls, so it has to fit the longest array set or
        // read anywhere in the log.
        r.scratchSize_ = std::max(r.scratchSize_, slots.size());
        r.lists_.push_back(std::move(slots));
        break;
      }
      case OpKind::ObjectGetString: {
        // A failed call gets a slot too, as Run stores the returned pointer without looking at the
        // result.
        op.result = c.strings_++;
        if (SUCCEEDED(call.hr)) {
          const std::string text = Unquote(out);
          // Builds the text that the log will show for the matching quvFree, such as "abc" from
          // IquvObject::GetString on X 0x0000001A. The wording must stay equal to the log's, or
          // the Free case finds nothing and throws.
          c.openStrings_["\"" + text + "\" from IquvObject::GetString on " + call.target + " " +
                         HexText(call.attribute)]
              .push_back(op.result);
        }
        break;
      }
      case OpKind::ObjectGetReference:
        // After a failure the output names no object to look up; -1 tells Run to leave the object
        // table alone.
        op.result = SUCCEEDED(call.hr) ? c.ObjectSlot(out) : -1;
        ++held;
        break;
      case OpKind::ObjectGetReferenceArray: {
        // The input reads "capacity 8". Capacity 0 asks for the count alone, so its list stays
        // empty and Run passes no buffer.
        op.number = Number(in.substr(std::strlen("capacity ")));
        r.scratchSize_ = std::max<size_t>(r.scratchSize_, op.number);
        std::vector<int32_t> slots;
        if (op.number != 0 && SUCCEEDED(call.hr)) {
          for (const std::string& item : SplitList(out)) slots.push_back(c.ObjectSlot(item));
        }
        held += slots.size();
        op.list = static_cast<uint32_t>(r.lists_.size());
        r.lists_.push_back(std::move(slots));
        break;
      }
      case OpKind::ObjectGetConfiguration:
        ++held;
        break;
      case OpKind::ClassGetID:
        op.target = Compiler::Named(c.classes_, call.target);
        break;
      case OpKind::ConfigCreateObjectQuery: {
        std::string name;
        // The input is the class name followed by two numbers: "X 1 0" puts 1 into second and 0
        // into number.
        std::vector<std::string> words = LastWords(in, 2, &name);
        op.id = c.ClassId(name);
        op.second = Number(words[0]);
        op.number = Number(words[1]);
        op.result = Compiler::Named(c.queries_, out);
        ++held;
        break;
      }
      case OpKind::ConfigCommit:
        op.number = Number(in);
        ++held;
        break;
      case OpKind::ConfigCreateObject: {
        std::string name;
        std::vector<std::string> words = LastWords(in, 1, &name);
        op.id = c.ClassId(name);
        op.number = Number(words[0]);
        // The new object gets a slot like one that existed before, and Run stores the pointer
        // there when it creates the object, ahead of the calls that use it.
        op.result = SUCCEEDED(call.hr) ? c.ObjectSlot(out) : -1;
        ++held;
        break;
      }
      case OpKind::ConfigRemoveObject:
      case OpKind::ConfigGetObject: {
        const int32_t slot = c.ObjectSlot(in);
        // These two calls take an id and not a pointer, so the slot is turned back into its GUID
        // now; "NULL" becomes the zero GUID.
        op.id = slot >= 0 ? c.objectIds_[static_cast<size_t>(slot)] : GUID{};
        ++held;
        break;
      }
      case OpKind::ConfigEnumObjects:
        op.target = Compiler::Named(c.queries_, in);
        // The enumerator's name ends at the first space of the output; without a space the whole
        // output is the name.
        op.result = Compiler::Named(c.enums_, out.substr(0, out.find(' ')));
        ++held;
        break;
      case OpKind::EnumNext:
        op.target = Compiler::Named(c.enums_, call.target);
        op.number = Number(in);
        // Run receives the ids in an array of one element, so a larger request would write past
        // it.
        if (op.number != 1) throw std::runtime_error("IquvEnumID::Next of more than one id");
        break;
      case OpKind::SetFromString:
        // A free function and not an IquvObject method, so the general target lookup above the
        // switch has not covered it.
        op.target = c.ObjectSlot(call.target);
        op.list = static_cast<uint32_t>(r.narrow_.size());
        r.narrow_.push_back(Unquote(call.value));
        break;
      case OpKind::Free: {
        auto open = c.openStrings_.find(call.value);
        if (open == c.openStrings_.end() || open->second.empty())
          throw std::runtime_error("quvFree of a text no GetString handed out: " + call.value);
        // Two reads of the same text from the same object and attribute have equal keys, and the
        // log cannot tell their buffers apart. The oldest is taken first, and removing it keeps
        // one buffer from being freed twice.
        op.target = open->second.front();
        open->second.pop_front();
        break;
      }
      // What is left, such as Revert, GetU32 and GetF64, is fully described by kind, target,
      // attribute and result code.
      default:
        break;
    }
    // Set here once because the term cases above are shared with the IquvObject setters, whose
    // target is an object slot.
    if (call.interfaceName == "IquvQuery") op.target = Compiler::Named(c.queries_, call.target);
    r.ops_.push_back(op);
  }
  r.objectIds_ = std::move(c.objectIds_);
  // The counts are final only now, since a name first seen in the last call still adds a slot.
  r.classCount_ = c.classes_.size();
  r.queryCount_ = c.queries_.size();
  r.enumCount_ = c.enums_.size();
  r.stringCount_ = static_cast<size_t>(c.strings_);
  r.heldCount_ = held;
  return r;
}

// Does the lookups and allocations of a replay up front, so that they stay out of the time and
// allocation count taken around Run.
ReplayRun Replay::Prepare(sim::Host& host) const {
  ReplayRun run;
  run.configuration = host.Configuration();
  run.objects.reserve(objectIds_.size());
  // These pointers are not put into held, so Run does not release them.
  for (const GUID& id : objectIds_) run.objects.push_back(host.Object(id));
  // Classes, queries, enumerators and strings start out null; the call in Run that obtains one
  // fills its slot before later operations read it.
  run.classes.assign(classCount_, nullptr);
  run.queries.assign(queryCount_, nullptr);
  run.enums.assign(enumCount_, nullptr);
  run.strings.assign(stringCount_, nullptr);
  run.held.reserve(heldCount_);
  // The extra element keeps the buffer non-empty when no array was logged, so that setting an
  // empty array still passes a valid pointer.
  run.scratch.assign(scratchSize_ + 1, nullptr);
  return run;
}

void Replay::Run(ReplayRun& run) const {
  IquvObject** scratch = run.scratch.data();
  auto keep = [&run](IUnknown* p) {
    if (p != nullptr) run.held.push_back(p);
  };
  auto object = [&run](int32_t slot) { return slot < 0 ? nullptr : run.objects[static_cast<size_t>(slot)]; };
  for (const Op& op : ops_) {
    HRESULT hr = S_OK;
    IquvObject* self = TargetsObject(op.kind) ? object(op.target) : nullptr;
    switch (op.kind) {
      case OpKind::ObjectGetID: {
        GUID id{};
        hr = self->GetID(&id);
        break;
      }
      case OpKind::ObjectGetClass: {
        IquvClass* cls = nullptr;
        hr = self->GetClass(&cls);
        run.classes[static_cast<size_t>(op.result)] = cls;
        keep(cls);
        break;
      }
      case OpKind::ObjectCommit: {
        IUnknown* result = nullptr;
        hr = self->Commit(&result);
        keep(result);
        break;
      }
      case OpKind::ObjectRevert:
        hr = self->Revert();
        break;
      case OpKind::ObjectSetI32:
        hr = self->SetI32(op.attr, static_cast<int32_t>(op.number));
        break;
      case OpKind::ObjectSetU32:
        hr = self->SetU32(op.attr, op.number);
        break;
      case OpKind::ObjectSetF64:
        hr = self->SetF64(op.attr, op.real);
        break;
      case OpKind::ObjectSetString:
        hr = self->SetString(op.attr, texts_[op.list].c_str());
        break;
      case OpKind::ObjectSetReference:
        hr = self->SetReference(op.attr, object(op.result));
        break;
      case OpKind::ObjectSetReferenceArray: {
        const std::vector<int32_t>& slots = lists_[op.list];
        for (size_t i = 0; i < slots.size(); ++i) scratch[i] = object(slots[i]);
        hr = self->SetReferenceArray(op.attr, op.number, scratch);
        break;
      }
      case OpKind::ObjectGetU32: {
        uint32_t v = 0;
        hr = self->GetU32(op.attr, &v);
        break;
      }
      case OpKind::ObjectGetF64: {
        double v = 0;
        hr = self->GetF64(op.attr, &v);
        break;
      }
      case OpKind::ObjectGetString: {
        WCHAR* text = nullptr;
        hr = self->GetString(op.attr, &text);
        run.strings[static_cast<size_t>(op.result)] = text;
        break;
      }
      case OpKind::ObjectGetReference: {
        IquvObject* got = nullptr;
        hr = self->GetReference(op.attr, &got);
        if (got != nullptr && op.result >= 0) run.objects[static_cast<size_t>(op.result)] = got;
        keep(got);
        break;
      }
      case OpKind::ObjectGetReferenceArray: {
        uint32_t count = 0;
        hr = self->GetReferenceArray(op.attr, op.number, op.number == 0 ? nullptr : scratch, &count);
        if (op.number != 0 && SUCCEEDED(hr)) {
          const std::vector<int32_t>& slots = lists_[op.list];
          for (uint32_t i = 0; i < count && i < slots.size(); ++i) {
            if (scratch[i] != nullptr && slots[i] >= 0)
              run.objects[static_cast<size_t>(slots[i])] = scratch[i];
            keep(scratch[i]);
          }
        }
        break;
      }
      case OpKind::ObjectAddToReferenceArray:
        hr = self->AddToReferenceArray(op.attr, object(op.result));
        break;
      case OpKind::ObjectRemoveFromReferenceArray:
        hr = self->RemoveFromReferenceArray(op.attr, object(op.result));
        break;
      case OpKind::ObjectGetConfiguration: {
        IquvConfiguration* configuration = nullptr;
        hr = self->GetConfiguration(&configuration);
        keep(configuration);
        break;
      }
      case OpKind::ClassGetID: {
        GUID id{};
        hr = run.classes[static_cast<size_t>(op.target)]->GetID(&id);
        break;
      }
      case OpKind::ConfigCreateObjectQuery: {
        IquvQuery* query = nullptr;
        hr = run.configuration->CreateObjectQuery(op.id, op.second, op.number, &query);
        run.queries[static_cast<size_t>(op.result)] = query;
        keep(query);
        break;
      }
      case OpKind::ConfigCommit: {
        IUnknown* result = nullptr;
        hr = run.configuration->Commit(op.number, &result);
        keep(result);
        break;
      }
      case OpKind::ConfigRevert:
        hr = run.configuration->Revert();
        break;
      case OpKind::ConfigCreateObject: {
        IquvObject* made = nullptr;
        hr = run.configuration->CreateObject(op.id, op.number, &made);
        if (op.result >= 0) run.objects[static_cast<size_t>(op.result)] = made;
        keep(made);
        break;
      }
      case OpKind::ConfigRemoveObject: {
        IUnknown* result = nullptr;
        hr = run.configuration->RemoveObject(op.id, &result);
        keep(result);
        break;
      }
      case OpKind::ConfigGetObject: {
        IquvObject* got = nullptr;
        hr = run.configuration->GetObject(op.id, &got);
        keep(got);
        break;
      }
      case OpKind::ConfigEnumObjects: {
        IquvEnumID* ids = nullptr;
        hr = run.configuration->EnumObjects(run.queries[static_cast<size_t>(op.target)], &ids);
        run.enums[static_cast<size_t>(op.result)] = ids;
        keep(ids);
        break;
      }
      case OpKind::QueryAddI32Term:
        hr =
            run.queries[static_cast<size_t>(op.target)]->AddI32Term(op.attr, static_cast<int32_t>(op.number));
        break;
      case OpKind::QueryAddU32Term:
        hr = run.queries[static_cast<size_t>(op.target)]->AddU32Term(op.attr, op.number);
        break;
      case OpKind::QueryAddStringTerm:
        hr = run.queries[static_cast<size_t>(op.target)]->AddStringTerm(op.attr, texts_[op.list].c_str());
        break;
      case OpKind::EnumNext: {
        GUID ids[1];
        uint32_t fetched = 0;
        hr = run.enums[static_cast<size_t>(op.target)]->Next(op.number, ids, &fetched);
        break;
      }
      case OpKind::SetFromString:
        hr = quvSetAttributeValueFromString(self, op.attr, narrow_[op.list].c_str());
        break;
      case OpKind::Free:
        quvFree(run.strings[static_cast<size_t>(op.target)]);
        run.strings[static_cast<size_t>(op.target)] = nullptr;
        hr = op.hr;
        break;
    }
    if (hr != op.hr) ++run.mismatches;
  }
  for (IUnknown* p : run.held) p->Release();
  run.held.clear();
}

}  // namespace bench
